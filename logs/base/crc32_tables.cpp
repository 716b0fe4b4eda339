#include <array>

#include "crc32_paths.h"

namespace zivirozo::logs {
namespace {

// Sixteen tables, so that the loop folds in sixteen bytes at a time ("slicing
// by sixteen"): the path for targets without carry-less multiplication (the
// page's WebAssembly, other architectures), and for the few bytes the folding
// path leaves at the end of a buffer. Table t gives a byte's remainder t bytes
// further on, so the first eight also fold eight bytes at a time.
using Tables = std::array<std::array<std::uint32_t, 256>, 16>;

constexpr Tables make_tables() {
    Tables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    for (std::size_t t = 1; t < tables.size(); ++t)
        for (std::size_t i = 0; i < 256; ++i)
            tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xFF];
    return tables;
}

constexpr Tables kTables = make_tables();

std::uint32_t u32_le(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// The remainder of the four bytes of `word`, `after` bytes before the end of
// the block they start.
std::uint32_t fold_word(std::uint32_t word, std::size_t after) {
    return kTables[after + 3][word & 0xFF] ^ kTables[after + 2][(word >> 8) & 0xFF] ^
           kTables[after + 1][(word >> 16) & 0xFF] ^ kTables[after][word >> 24];
}

}  // namespace

std::uint32_t crc32_by_tables(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
    crc = ~crc;
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 16; left -= 16, p += 16) {
        crc = fold_word(crc ^ u32_le(p), 12) ^ fold_word(u32_le(p + 4), 8) ^
              fold_word(u32_le(p + 8), 4) ^ fold_word(u32_le(p + 12), 0);
    }
    if (left >= 8) {
        crc = fold_word(crc ^ u32_le(p), 4) ^ fold_word(u32_le(p + 4), 0);
        left -= 8;
        p += 8;
    }
    for (; left > 0; --left, ++p) crc = kTables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace zivirozo::logs
