// The CRC-32 of RFC 1952 (zlib's), which guards the headers and records of
// .evtx files.
#pragma once

#include <cstdint>
#include <span>

namespace zivirozo::logs {

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace zivirozo::logs
