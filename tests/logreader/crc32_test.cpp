// The CRC-32 that guards .evtx headers and records: its known values, and the
// carry-less multiply paths (128-bit and 512-bit registers) held to the tables
// over every length, alignment and starting value a chunk can give them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "logs/base/crc32.h"
#include "logs/base/crc32_paths.h"

namespace zivirozo::logs {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// One bit at a time, straight from the polynomial: the yardstick the faster
// paths are held to.
std::uint32_t crc32_by_bits(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
    crc = ~crc;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

std::vector<std::uint8_t> random_bytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

struct Path {
    const char* name;
    Crc32Function function;
};

std::vector<Path> paths() {
    std::vector<Path> all = {
        {"chosen", [](std::span<const std::uint8_t> b, std::uint32_t c) { return crc32(b, c); }},
        {"tables", &crc32_by_tables}};
    if (Crc32Function folding = crc32_by_carry_less_multiply())
        all.push_back({"carry-less", folding});
    if (Crc32Function wide = crc32_by_wide_carry_less_multiply())
        all.push_back({"wide carry-less", wide});
    return all;
}

// The carry-less multiply paths this build and processor have.
std::vector<Path> folding_paths() {
    std::vector<Path> all = paths();
    all.erase(all.begin(), all.begin() + 2);
    return all;
}

struct KnownValue {
    std::string_view text;
    std::uint32_t start;
    std::uint32_t crc;
};

// The check value of the CRC-32 catalogue, the empty input, and inputs long
// enough to fold (64 bytes and more) with and without a tail of odd bytes
// (values as zlib's crc32() gives them).
constexpr KnownValue kKnownValues[] = {
    {"", 0, 0},
    {"", 0x12345678, 0x12345678},
    {"123456789", 0, 0xCBF43926},
    {"The quick brown fox jumps over the lazy dog", 0, 0x414FA339},
    {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", 0, 0xA77CAC63},
    {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
     "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef!!!",
     0xFFFFFFFF, 0x3A751A3A},
};

TEST(Crc32, EveryPathGivesTheKnownValues) {
    for (const Path& path : paths()) {
        for (const KnownValue& row : kKnownValues) {
            EXPECT_EQ(path.function(bytes_of(row.text), row.start), row.crc)
                << path.name << " over \"" << row.text << "\" from " << row.start;
        }
    }
}

// Every alignment, and every length through 80: each mix of sixteen-byte
// blocks, the eight-byte step and the single bytes after them.
TEST(Crc32, TablesAgreeWithTheBitwiseDefinition) {
    const std::vector<std::uint8_t> buffer = random_bytes(1024 + 64, 1);
    const std::span<const std::uint8_t> all(buffer);
    for (std::size_t offset = 0; offset < 64; ++offset)
        for (std::size_t size = 0; size <= 1024; size += size < 80 ? 1 : 61)
            ASSERT_EQ(crc32_by_tables(all.subspan(offset, size), 0x9E3779B9u),
                      crc32_by_bits(all.subspan(offset, size), 0x9E3779B9u))
                << "offset " << offset << ", " << size << " bytes";
}

// Every alignment 0..63, every length 0..4096, and a fresh starting value per
// case, as a chunk's header checksum continues from its first 120 bytes.
TEST(Crc32, CarryLessMatchesTablesAtEveryLengthAndAlignment) {
    if (folding_paths().empty())
        GTEST_SKIP() << "no carry-less multiply in this build or processor";
    const std::vector<std::uint8_t> buffer = random_bytes(4096 + 64, 2);
    const std::span<const std::uint8_t> all(buffer);
    for (const Path& path : folding_paths()) {
        std::mt19937 starts(3);
        for (std::size_t offset = 0; offset < 64; ++offset) {
            for (std::size_t size = 0; size <= 4096; ++size) {
                const std::uint32_t start = static_cast<std::uint32_t>(starts());
                const std::span<const std::uint8_t> piece = all.subspan(offset, size);
                ASSERT_EQ(path.function(piece, start), crc32_by_tables(piece, start))
                    << path.name << ": offset " << offset << ", " << size << " bytes, from "
                    << start;
            }
        }
    }
}

TEST(Crc32, CarryLessMatchesTablesOnLargeBuffersAndInPieces) {
    if (folding_paths().empty())
        GTEST_SKIP() << "no carry-less multiply in this build or processor";
    const std::vector<std::uint8_t> buffer = random_bytes((1 << 20) + 131, 4);
    const std::span<const std::uint8_t> all(buffer);
    const std::uint32_t whole = crc32_by_tables(all, 0);
    for (const Path& path : folding_paths()) {
        for (const std::size_t size : {std::size_t{65536 - 512}, std::size_t{65536},
                                       std::size_t{3 * 65536 + 17}, all.size() - 3})
            for (const std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{3}})
                ASSERT_EQ(path.function(all.subspan(offset, size), 0),
                          crc32_by_tables(all.subspan(offset, size), 0))
                    << path.name << ": offset " << offset << ", " << size << " bytes";

        // A checksum carried over pieces equals the checksum of the whole.
        std::uint32_t carried = 0;
        for (std::size_t at = 0, piece = 1; at < all.size(); at += piece, piece = piece * 3 + 1)
            carried = path.function(all.subspan(at, std::min(piece, all.size() - at)), carried);
        EXPECT_EQ(carried, whole) << path.name;
    }
}

}  // namespace
}  // namespace zivirozo::logs
