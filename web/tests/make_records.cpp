// zivirozo-mkrecords: writes N ANSI event log records back to back, the
// events zivirozo-mklog writes for the same seed, each laid out by the host
// tool's record builder, but that every 40th event has no insertion string
// or a second one, so that it names no adapter. The browser test reads them
// with the page and the tool alike.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "zivirozo/logs/ansi_record.h"
#include "logwriter/event_mix.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: zivirozo-mkrecords RECORDS SEED FILE\n";
        return 2;
    }
    const unsigned long records = std::strtoul(argv[1], nullptr, 10);
    const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    zivirozo::logs::EventMix mix(seed);
    zivirozo::logs::Bytes record;
    for (unsigned long i = 0; i < records; ++i) {
        zivirozo::logs::LogEvent event = mix.next();
        if (i % 40 == 39) event.strings.resize(i % 80 == 79 ? 0 : 2, "second");
        zivirozo::logs::build_ansi_record(event, event.source, record);
        out.write(reinterpret_cast<const char*>(record.data()),
                  static_cast<std::streamsize>(record.size()));
    }
    out.close();
    if (!out) {
        std::cerr << "zivirozo-mkrecords: cannot write " << argv[3] << '\n';
        return 1;
    }
    return 0;
}
