// Writes a System log's events as ANSI event log records back to back, the
// input a Windows host gets from ReadEventLogA, for the tool's run under Wine.
//
//   ansi_records_log FILE RECORDS SEED
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "zivirozo/logs/ansi_record.h"
#include "logwriter/event_mix.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ansi_records_log FILE RECORDS SEED\n");
        return 2;
    }
    const auto records = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    zivirozo::logs::EventMix mix(static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    zivirozo::logs::Bytes record;
    for (std::uint32_t i = 0; i < records; ++i) {
        const zivirozo::logs::LogEvent event = mix.next();
        zivirozo::logs::build_ansi_record(event, event.source, record);
        out.write(reinterpret_cast<const char*>(record.data()),
                  static_cast<std::streamsize>(record.size()));
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "ansi_records_log: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
