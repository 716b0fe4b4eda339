// Decodes events that come from a program's own source (a live
// subscription, a forwarder, a database) with the log library's decode():
// each line of standard input is one event, "SOURCE<TAB>EVENT_ID<TAB>DATA_HEX
// [<TAB>STRING]...", and each adapter event's text is printed, UTF-8, after
// a line naming the line it came from.
//
//   decode_own_events < events.tsv
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "zivirozo/logs.h"

namespace {

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

std::vector<std::uint8_t> bytes_of_hex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(at, 2), nullptr, 16)));
    return bytes;
}

}  // namespace

int main() {
    std::string line;
    for (unsigned number = 1; std::getline(std::cin, line); ++number) {
        const std::vector<std::string> fields = fields_of(line);
        if (fields.size() < 3) {
            std::fprintf(stderr, "line %u: SOURCE, EVENT_ID and DATA_HEX are needed\n", number);
            return 2;
        }
        const std::vector<std::string> strings(fields.begin() + 3, fields.end());
        const auto decoded =
            zivirozo::logs::decode(fields[0], static_cast<std::uint32_t>(std::stoul(fields[1])),
                                   strings, bytes_of_hex(fields[2]));
        if (!decoded) continue;
        std::printf("line %u: %s\n%s\n", number, decoded->kind.c_str(), decoded->text.c_str());
    }
    return 0;
}
