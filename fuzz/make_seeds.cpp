// Writes a seed corpus of well-formed records: both families, every event
// class, every code that has a handler and a few that do not, each with
// parameters that reach the handler's branches; plus a few malformed ones.
// Each seed starts with the four-byte given size that fuzz_decode expects.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/event_log_record.h"

namespace {

using zivirozo::testing::Bytes;
using zivirozo::testing::ErrorLogPacket;
using zivirozo::testing::EventLogRecord;

void write_seed(const std::filesystem::path& dir, int index, const Bytes& record) {
    Bytes seed = {0xFF, 0xFF, 0xFF, 0xFF};
    seed.insert(seed.end(), record.begin(), record.end());
    std::ofstream(dir / ("seed-" + std::to_string(index)), std::ios::binary)
        .write(reinterpret_cast<const char*>(seed.data()),
               static_cast<std::streamsize>(seed.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);

    std::vector<std::uint16_t> codes;
    for (std::uint32_t c = 0x2000; c <= 0x200B; ++c) codes.push_back(static_cast<std::uint16_t>(c));
    for (std::uint32_t c = 0xF000; c <= 0xF01C; ++c) codes.push_back(static_cast<std::uint16_t>(c));
    for (std::uint16_t c : {0x0000, 0x4000, 0x4005, 0x4100, 0x8001, 0x8002, 0x8013, 0x8014, 0x8015,
                            0x8017, 0x8018, 0x8048, 0x8FFF, 0xF100, 0xF101, 0xFFFF})
        codes.push_back(c);
    const std::uint16_t parameters[] = {0x0000, 0x0001, 0x0007, 0x8003, 0xFFFF};
    const std::uint32_t uniques[] = {0x00000000, 0x4C001711, 0x27001711, 0x00060012};

    int index = 0;
    for (const char* source : {"Halvoren", "Tessvik"}) {
        for (std::uint16_t code : codes) {
            for (std::uint16_t parameter : parameters) {
                for (std::uint32_t unique : uniques) {
                    if (parameter != 0x0000 && unique != 0) continue;  // keep the corpus small
                    EventLogRecord record;
                    record.source = source;
                    record.data =
                        ErrorLogPacket{.event_word = std::uint32_t{code} << 16 | parameter,
                                       .unique_value = unique,
                                       .path_id = 1,
                                       .target_id = 0x1A,
                                       .lun = 2}
                            .bytes();
                    write_seed(dir, index++, record.bytes());
                }
            }
        }
    }
    // Records at the edges of what the entry accepts.
    EventLogRecord no_strings;
    no_strings.strings.clear();
    no_strings.data = ErrorLogPacket{.event_word = 0xF0050003}.bytes();
    write_seed(dir, index++, no_strings.bytes());
    EventLogRecord far_data = no_strings;
    far_data.data_offset = 0xFFFFFFF0;
    write_seed(dir, index++, far_data.bytes());
    EventLogRecord short_data = no_strings;
    short_data.data = Bytes(20, 0x41);
    write_seed(dir, index++, short_data.bytes());
    std::printf("%d seeds in %s\n", index, dir.c_str());
    return 0;
}
