// IOC log info values, seen through the log info request (0xF011): the
// pieces between its title and the MPI function line.
#include <gtest/gtest.h>

#include "tessvik/tessvik_pieces.h"

namespace zivirozo::testing {
namespace {

Pieces log_info_pieces(std::uint32_t value) {
    const Pieces pieces = tessvik_pieces(0xF0110000, value);
    if (pieces.size() < 3) return pieces;
    return Pieces(pieces.begin() + 1, pieces.end() - 2);
}

std::string prefix(const char* digits) {
    return std::string("      IOCLogInfo: ") + digits + ", ";
}

const char kUnknown[] = "** Unknown log info code **\r\n";

struct LogInfoCase {
    std::uint32_t value;
    Pieces expected;
};

TEST(LogInfoTest, ListedValuesAndGroups) {
    const LogInfoCase cases[] = {
        {0x20000001, {prefix("20000001"), "FC frame corrupted/dropped\r\n"}},
        {0x2000000D, {prefix("2000000D"), "Unexpected FCP_XFR_RDY\r\n"}},
        {0x2100000A, {prefix("2100000A"), "Manual Response not send due to LIP\r\n"}},
        {0x21000003, {prefix("21000003"), "LIP, Data Out, Auto Response not sent\r\n"}},
        {0x21000006, {prefix("21000006"), "LIP, Data Out, Auto Response not sent\r\n"}},
        {0x21000011, {prefix("21000011"), "Timed out waiting for FCP_CONF\r\n"}},
        {0x22000004, {prefix("22000004"), "Invalid SGL Flags\r\n"}},
        {0x24000001, {prefix("24000001"), "Loop Initialization Timeout\r\n"}},
        {0x24000004, {prefix("24000004"), "Link CRC Error\r\n"}},
        // One off a listed code: the listed groups have no catch-all.
        {0x20000000, {prefix("20000000"), kUnknown}},
        {0x2000000E, {prefix("2000000E"), kUnknown}},
        {0x21000000, {prefix("21000000"), kUnknown}},
        {0x2100000D, {prefix("2100000D"), kUnknown}},
        {0x21000012, {prefix("21000012"), kUnknown}},
        {0x22000005, {prefix("22000005"), kUnknown}},
        {0x24000000, {prefix("24000000"), kUnknown}},
        {0x24000005, {prefix("24000005"), kUnknown}},
        // All 24 code bits must match, not just the low byte.
        {0x20000101, {prefix("20000101"), kUnknown}},
        {0x20010001, {prefix("20010001"), kUnknown}},
        {0x23000001, {prefix("23000001"), kUnknown}},
        {0x25000001, {prefix("25000001"), kUnknown}},
        {0x00000000, {prefix("00000000"), kUnknown}},
        {0xFFFFFFFF, {prefix("FFFFFFFF"), kUnknown}},
        {0x26000000, {prefix("26000000"), "Invalid field in MPT Request\r\n"}},
        {0x26FFFFFF, {prefix("26FFFFFF"), "Invalid field in MPT Request\r\n"}},
        // A state change carries a fault code in its low 16 bits; bits 23..16 take no part.
        {0x27001711,
         {prefix("27001711"), "State change info in low 24 bits\r\n",
          "        Fault Code: ", "FLASH was busy when accessed", "\r\n"}},
        {0x27FF1711,
         {prefix("27FF1711"), "State change info in low 24 bits\r\n",
          "        Fault Code: ", "FLASH was busy when accessed", "\r\n"}},
        {0x27000000,
         {prefix("27000000"), "State change info in low 24 bits\r\n",
          "        Fault Code: ", "Unknown", "\r\n"}},
    };
    for (const LogInfoCase& c : cases)
        EXPECT_EQ(log_info_pieces(c.value), c.expected) << "log info 0x" << std::hex << c.value;
}

TEST(LogInfoTest, ThirtySevenListedValues) {
    int listed = 0;
    for (std::uint32_t group : {0x20000000u, 0x21000000u, 0x22000000u, 0x24000000u})
        for (std::uint32_t code = 0; code <= 0xFFFF; ++code)
            if (log_info_pieces(group | code).back() != kUnknown) ++listed;
    EXPECT_EQ(listed, 37);
}

}  // namespace
}  // namespace zivirozo::testing
