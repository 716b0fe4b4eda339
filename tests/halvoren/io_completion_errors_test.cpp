// I/O completion errors: the two status tables with their separate texts, the
// flag breakdowns in their fixed order, and the target's control-flag block.
#include <gtest/gtest.h>

#include "halvoren/halvoren_events.h"

namespace zivirozo::testing {
namespace {

class IoCompletionErrorTest : public ::testing::TestWithParam<PieceCase> {};

TEST_P(IoCompletionErrorTest, WritesEveryPiece) {
    EXPECT_EQ(halvoren_pieces(GetParam().packet), GetParam().expected);
}

// Unique value: status flags in the high half, state flags in the low half.
ErrorLogPacket initiator(std::uint16_t status, std::uint16_t status_flags,
                         std::uint16_t state_flags) {
    return {.event_word = 0xF0010000u | status,
            .unique_value = std::uint32_t{status_flags} << 16 | state_flags,
            .path_id = 0x00,
            .target_id = 0x1A,
            .lun = 0x0B};
}

INSTANTIATE_TEST_SUITE_P(
    Initiator, IoCompletionErrorTest,
    ::testing::Values(
        // Every flag line, in its fixed order, not in bit order.
        PieceCase{
            "EveryFlagLine",
            initiator(0x0000, 0x20E0, 0x5C6E),
            {"\r\n----->ISP Error (Initiator):", "\r\n      CompStat: 0000, ", "Command Complete",
             "\r\n      StateFlags 5C6E:\r\n", "        4000: Transfer Complete\r\n",
             "        1000: Got Status\r\n", "        0800: Transferred (Some) Data\r\n",
             "        0400: Command Sent\r\n", "        0060: Undefined Data Direction (!)\r\n",
             "        0008: Simple Queue Tag\r\n", "        0004: Ordered Queue Tag\r\n",
             "        0002: Head of Queue Tag\r\n", "      StatusFlags 20E0:\r\n",
             "        2000: Logout Sent\r\n", "        0080: DMA Error\r\n",
             "        0040: Timed Out\r\n", "        0020: Aborted\r\n",
             "      PathId: 00, TargetId: 1a, LUN: 0b\r\n"}},
        // Only the direction line is certain; bits without a line show in the value alone.
        PieceCase{"NoFlagLines",
                     initiator(0x002E, 0xDF1F, 0xA391),
                     {"\r\n----->ISP Error (Initiator):", "\r\n      CompStat: 002E, ",
                      "Global LOGO  Occurred", "\r\n      StateFlags A391:\r\n",
                      "        0000: No Data Transfer\r\n", "      StatusFlags DF1F:\r\n",
                      "      PathId: 00, TargetId: 1a, LUN: 0b\r\n"}},
        PieceCase{"DirectionIn",
                     initiator(0x0008, 0x0000, 0x0020),
                     {"\r\n----->ISP Error (Initiator):", "\r\n      CompStat: 0008, ",
                      "Unknown Completion Status", "\r\n      StateFlags 0020:\r\n",
                      "        0020: Data Direction = IN\r\n", "      StatusFlags 0000:\r\n",
                      "      PathId: 00, TargetId: 1a, LUN: 0b\r\n"}},
        PieceCase{"DirectionOut",
                     initiator(0xFFFF, 0x0000, 0x0040),
                     {"\r\n----->ISP Error (Initiator):", "\r\n      CompStat: FFFF, ",
                      "Unknown Completion Status", "\r\n      StateFlags 0040:\r\n",
                      "        0040: Data Direction = OUT\r\n", "      StatusFlags 0000:\r\n",
                      "      PathId: 00, TargetId: 1a, LUN: 0b\r\n"}},
        PieceCase{
            "AddressLowerCase",
            {.event_word = 0xF0010006,
             .unique_value = 0x00408000,
             .path_id = 0xAB,
             .target_id = 0xCD,
             .lun = 0xEF},
            {"\r\n----->ISP Error (Initiator):", "\r\n      CompStat: 0006, ", "Request Timed Out",
             "\r\n      StateFlags 8000:\r\n", "        0000: No Data Transfer\r\n",
             "      StatusFlags 0040:\r\n", "        0040: Timed Out\r\n",
             "      PathId: ab, TargetId: cd, LUN: ef\r\n"}}),
    case_name);

// Unique value: control flags in the high half, exchange ID in the low half.
PieceCase target(const char* name, std::uint16_t status, std::uint16_t control_flags,
                    Pieces expected) {
    return {name,
            {.event_word = 0xF0020000u | status,
             .unique_value = std::uint32_t{control_flags} << 16 | 0x0123,
             .path_id = 1,
             .target_id = 2,
             .lun = 3},
            expected};
}

INSTANTIATE_TEST_SUITE_P(
    Target, IoCompletionErrorTest,
    ::testing::Values(
        target("AllSingleBits", 0x0002, 0x8250,
               {"\r\n----->ISP Error (Target):", "\r\n      Status: 0002, ",
                "Initiator Aborted Request", "\r\n      ExchangeId 0123, CtlFlags 8250\r\n",
                "        Send Status:    1\r\n        Fast Post:      1\r\n"
                "        Data Direction: In\r\n        Resp. Valid:    1\r\n"
                "        Status Mode:    Data & Status\r\n"}),
        target("NoneAndUnknownMode", 0x0001, 0x00C3,
               {"\r\n----->ISP Error (Target):", "\r\n      Status: 0001, ",
                "Unknown Completion Status", "\r\n      ExchangeId 0123, CtlFlags 00C3\r\n",
                "        Send Status:    0\r\n        Fast Post:      0\r\n"
                "        Data Direction: None\r\n        Resp. Valid:    0\r\n"
                "        Status Mode:    Unknown(!)\r\n"}),
        target("ZeroFlags", 0x0079, 0x0000,
               {"\r\n----->ISP Error (Target):", "\r\n      Status: 0079, ",
                "TD Xmit fail - auto status", "\r\n      ExchangeId 0123, CtlFlags 0000\r\n",
                "        Send Status:    0\r\n        Fast Post:      0\r\n"
                "        Data Direction: Unknown(!)\r\n        Resp. Valid:    0\r\n"
                "        Status Mode:    Data & Status\r\n"}),
        // Every bit but the single-bit flags and the low bit of each field.
        target("OutRspIuOtherBits", 0x002E, 0x7DAE,
               {"\r\n----->ISP Error (Target):", "\r\n      Status: 002E, ",
                "Global LOGO  Occurred", "\r\n      ExchangeId 0123, CtlFlags 7DAE\r\n",
                "        Send Status:    0\r\n        Fast Post:      0\r\n"
                "        Data Direction: Out\r\n        Resp. Valid:    0\r\n"
                "        Status Mode:    RSP IU\r\n"}),
        target("OutStatusSense", 0x007A, 0x0081,
               {"\r\n----->ISP Error (Target):", "\r\n      Status: 007A, ",
                "Unknown Completion Status", "\r\n      ExchangeId 0123, CtlFlags 0081\r\n",
                "        Send Status:    0\r\n        Fast Post:      0\r\n"
                "        Data Direction: Out\r\n        Resp. Valid:    0\r\n"
                "        Status Mode:    Status & Sense\r\n"})),
    case_name);

struct StatusCase {
    std::uint16_t status;
    const char* initiator;
    const char* target;
};

// The same code in both tables: separate rows, separate gaps, one fallback text.
TEST(IoCompletionErrorTest, StatusTextsPerRole) {
    constexpr const char* kUnknown = "Unknown Completion Status";
    const StatusCase cases[] = {
        {0x0000, "Command Complete", kUnknown},
        {0x0001, "Transport Stopped in Abnormal State", kUnknown},
        {0x0002, "DMA Direction Error", "Initiator Aborted Request"},
        {0x0003, "Unspecified Transport Error", kUnknown},
        {0x0008, kUnknown, "Invalid RX_ID"},
        {0x000B, "Target Refused to go to Message Out phase", "Command Timeout"},
        {0x001E, "Check Condition during ARS", kUnknown},
        {0x002C, kUnknown, kUnknown},
        {0x002D, "Global TPRLO Occurred", "Global TPRLO Occurred"},
        {0x002F, kUnknown, kUnknown},
        {0x0048, kUnknown, "Lun Reset requested"},
        {0x0079, kUnknown, "TD Xmit fail - auto status"},
        {0x007A, kUnknown, kUnknown},
        {0x0102, kUnknown, kUnknown},  // the whole word is the key
    };
    for (const StatusCase& c : cases) {
        const Pieces initiator = halvoren_pieces({.event_word = 0xF0010000u | c.status});
        const Pieces target = halvoren_pieces({.event_word = 0xF0020000u | c.status});
        ASSERT_GE(initiator.size(), 3u);
        ASSERT_GE(target.size(), 3u);
        EXPECT_EQ(initiator[2], c.initiator) << std::hex << c.status;
        EXPECT_EQ(target[2], c.target) << std::hex << c.status;
    }
}

TEST(IoCompletionErrorTest, TablesHoldTwentyFourAndThirtySixStatuses) {
    EXPECT_EQ(count_named(0x0000, 0xFFFF, 2, "Unknown Completion Status",
                          [](std::uint32_t status) {
                              return ErrorLogPacket{.event_word = 0xF0010000u | status};
                          }),
              24u);
    EXPECT_EQ(count_named(0x0000, 0xFFFF, 2, "Unknown Completion Status",
                          [](std::uint32_t status) {
                              return ErrorLogPacket{.event_word = 0xF0020000u | status};
                          }),
              36u);
}

}  // namespace
}  // namespace zivirozo::testing
