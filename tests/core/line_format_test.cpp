// The formatter behind every formatted piece: the printf conversions the
// report texts use, and a line buffer that cannot overflow.
#include <gtest/gtest.h>

#include <cstdio>

#include "common/line_format.h"

namespace zivirozo {
namespace {

TEST(LineFormatTest, MatchesPrintfForTheConversionsInUse) {
    char line[80];
    char expected[80];
    const std::uint32_t values[] = {0,      1,          0x7D,       0xAB,       0xFFFF,
                                    0x1234, 0x80000000, 0xFFFFFFFF, 0x0000000A, 0x7FFFFFFF};
    for (std::uint32_t v : values) {
        const auto u8 = static_cast<std::uint8_t>(v);
        const auto u16 = static_cast<std::uint16_t>(v);
        std::snprintf(expected, sizeof expected, "<%02X|%02x|%04X|%04x|%08X|%08X|%08X|%d>", u8, u8,
                      u16, u16, v, v, v, static_cast<std::int32_t>(v));
        EXPECT_EQ(format_line(line, "<%02X|%02x|%04X|%04x|%08X|%08LX|%08lX|%d>", u8, u8, u16, u16,
                              v, v, v, v),
                  expected);
    }
    EXPECT_EQ(format_line(line, "0x%02X%04X", std::uint8_t{0x12}, std::uint16_t{0x3456}),
              "0x123456");
    EXPECT_EQ(format_line(line, "Mode: %s\r\n", std::string_view("RSP IU")), "Mode: RSP IU\r\n");
}

TEST(LineFormatTest, NeverWritesPastTheBuffer) {
    char guarded[12];
    std::fill(std::begin(guarded), std::end(guarded), '#');
    const std::span<char> line(guarded, 8);
    EXPECT_EQ(format_line(line, "%08X%08X", 0x11111111u, 0x22222222u), "11111111");
    EXPECT_EQ(std::string_view(guarded + 8, 4), "####");
}

}  // namespace
}  // namespace zivirozo
