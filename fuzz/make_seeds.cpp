// Writes a seed corpus of well-formed records: both families, every event
// class, every code that has a handler and a few that do not, each with
// parameters that reach the handler's branches; plus a few malformed ones.
// Seeds for fuzz_decode start with the four-byte given size it expects;
// fuzz_ansi_records gets the same records back to back, fuzz_hex_data their
// data sections in the hex forms people paste.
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

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string as_text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Writes the record as a decode seed, and every eighth one with the two before
// it as a file of records.
void write_seed(const std::filesystem::path& dir, int index, const Bytes& record) {
    static std::string previous[2];
    write_file(dir / "fuzz_decode" / ("seed-" + std::to_string(index)),
               std::string("\xFF\xFF\xFF\xFF", 4) + as_text(record));
    if (index % 8 == 2)
        write_file(dir / "fuzz_ansi_records" / ("seed-" + std::to_string(index)),
                   previous[0] + previous[1] + as_text(record));
    previous[0] = previous[1];
    previous[1] = as_text(record);
}

// A data section in the three hex forms people paste: run together, and Event
// Viewer's bytes and words views with their offset columns.
void write_hex_seeds(const std::filesystem::path& dir, int index, const Bytes& data) {
    std::string run, bytes_view, words_view;
    char text[32];
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(text, sizeof text, "%02x", data[i]);
        run += text;
        if (i % 8 == 0) {
            std::snprintf(text, sizeof text, "%s%04zx:", i == 0 ? "" : "\n", i);
            bytes_view += text;
        }
        std::snprintf(text, sizeof text, " %02X", data[i]);
        bytes_view += text;
    }
    for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
        if (i % 8 == 0) {
            std::snprintf(text, sizeof text, "%s%04zx:", i == 0 ? "" : "\n", i);
            words_view += text;
        }
        std::snprintf(text, sizeof text, " %02x%02x%02x%02x", data[i + 3], data[i + 2], data[i + 1],
                      data[i]);
        words_view += text;
    }
    const std::string forms[] = {run, bytes_view, words_view};
    for (int form = 0; form < 3; ++form)
        write_file(
            dir / "fuzz_hex_data" / ("seed-" + std::to_string(index) + "-" + std::to_string(form)),
            forms[form]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    for (const char* target : {"fuzz_decode", "fuzz_ansi_records", "fuzz_hex_data"})
        std::filesystem::create_directories(dir / target);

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
                    if (index % 16 == 0) write_hex_seeds(dir, index, record.data);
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
