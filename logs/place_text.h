// How the readers name a place in their input when they report damage.
#pragma once

#include <cstdint>
#include <string>

namespace zivirozo::logs {

// "0x1A2B": an offset, size or value in hexadecimal, as the messages give them.
std::string hex_text(std::uint64_t value);

// "offset 0x1A2B".
std::string offset_text(std::uint64_t offset);

}  // namespace zivirozo::logs
