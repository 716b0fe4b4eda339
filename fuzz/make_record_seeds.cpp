// Seeds for fuzz_evtx_record: the binary XML of records the log writer
// wrote after the base records of the target's chunk, one a file.
//   make_record_seeds DIR
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "evtx_record_chunk.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_record_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const zivirozo::fuzzing::RecordChunk chunk = zivirozo::fuzzing::record_chunk(40);
    int index = 0;
    for (const zivirozo::logs::Bytes& xml : chunk.more) {
        std::ofstream out(dir / ("seed-" + std::to_string(index++)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(xml.data()),
                  static_cast<std::streamsize>(xml.size()));
    }
    std::printf("%d seeds in %s\n", index, dir.c_str());
    return 0;
}
