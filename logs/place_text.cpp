#include "logs/place_text.h"

#include <cstdio>

namespace zivirozo::logs {

std::string hex_text(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

std::string offset_text(std::uint64_t offset) {
    return "offset " + hex_text(offset);
}

}  // namespace zivirozo::logs
