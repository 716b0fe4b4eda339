// Event notifications of the I/O controller (event code 0xF018).
#include <gtest/gtest.h>

#include "tessvik/tessvik_pieces.h"

namespace zivirozo::testing {
namespace {

constexpr std::uint32_t kAsyncEvent = 0xF0180000;

class MpiAsyncEventTest : public ::testing::TestWithParam<PieceCase> {};

TEST_P(MpiAsyncEventTest, WritesExactPieces) {
    const Pieces pieces = tessvik_pieces(GetParam().packet);
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces[0], "\r\n----->Asynchronous Event.");
    EXPECT_EQ(pieces_from(pieces, 1), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Events, MpiAsyncEventTest,
    ::testing::Values(
        PieceCase{"NoEvent",
                  {.event_word = kAsyncEvent | 0x0000},
                  {"\r\n      Event Code 0000, ", "No Event (?!?)", "\r\n"}},
        // With no log info the line is closed here...
        PieceCase{"LogDataEmpty",
                  {.event_word = kAsyncEvent | 0x0001},
                  {"\r\n      Event Code 0001, ", "Log Data", "\r\n"}},
        // ...with log info, its own line end is the last.
        PieceCase{"LogData",
                  {.event_word = kAsyncEvent | 0x0001, .unique_value = 0x2100000A},
                  {"\r\n      Event Code 0001, ", "Log Data", "\r\n",
                   "      IOCLogInfo: 2100000A, ", "Manual Response not send due to LIP\r\n"}},
        PieceCase{
            "LogDataStateChange",
            {.event_word = kAsyncEvent | 0x0001, .unique_value = 0x27000000},
            {"\r\n      Event Code 0001, ", "Log Data", "\r\n", "      IOCLogInfo: 27000000, ",
             "State change info in low 24 bits\r\n", "        Fault Code: ", "Unknown", "\r\n"}},
        PieceCase{"StateChange",
                  {.event_word = kAsyncEvent | 0x0002, .unique_value = 0x20000000},
                  {"\r\n      Event Code 0002, ", "State Change\r\n",
                   "      Doorbell Register: 20000000\r\n        IOC State: ", "Operational\r\n",
                   "        Initialized by: ", "Nobody\r\n", "\r\n"}},
        PieceCase{"UnitAttention",
                  {.event_word = kAsyncEvent | 0x0003, .unique_value = 0x20000001},
                  {"\r\n      Event Code 0003, ", "Unit Attention", "\r\n"}},
        PieceCase{"BusRescanNeeded",
                  {.event_word = kAsyncEvent | 0x0006},
                  {"\r\n      Event Code 0006, ", "Bus Rescan Needed", "\r\n"}},
        PieceCase{"LinkOffLine",
                  {.event_word = kAsyncEvent | 0x0007, .unique_value = 0xFFFF0000},
                  {"\r\n      Event Code 0007, ", "Link Status Change", "\r\n      State 0000, ",
                   "Off Line", "\r\n"}},
        PieceCase{"LinkOnLine",
                  {.event_word = kAsyncEvent | 0x0007, .unique_value = 0x00000001},
                  {"\r\n      Event Code 0007, ", "Link Status Change", "\r\n      State 0001, ",
                   "On Line", "\r\n"}},
        PieceCase{"LinkUnknownState",
                  {.event_word = kAsyncEvent | 0x0007, .unique_value = 0x00000002},
                  {"\r\n      Event Code 0007, ", "Link Status Change", "\r\n      State 0002, ",
                   "Unknown State", "\r\n"}},
        PieceCase{"LoopLip",
                  {.event_word = kAsyncEvent | 0x0008, .unique_value = 0x00010001},
                  {"\r\n      Event Code 0008, ", "Loop State Event", "\r\n      Event 0001, ",
                   "LIP Occurred", "\r\n"}},
        PieceCase{"LoopPortBypass",
                  {.event_word = kAsyncEvent | 0x0008, .unique_value = 0x00000003},
                  {"\r\n      Event Code 0008, ", "Loop State Event", "\r\n      Event 0003, ",
                   "Loop Port Bypass", "\r\n"}},
        PieceCase{"LoopUnknownZero",
                  {.event_word = kAsyncEvent | 0x0008},
                  {"\r\n      Event Code 0008, ", "Loop State Event", "\r\n      Event 0000, ",
                   "Unknown Loop Event", "\r\n"}},
        PieceCase{"LoopUnknownHigh",
                  {.event_word = kAsyncEvent | 0x0008, .unique_value = 0x00000103},
                  {"\r\n      Event Code 0008, ", "Loop State Event", "\r\n      Event 0103, ",
                   "Unknown Loop Event", "\r\n"}},
        PieceCase{"GapInTable",
                  {.event_word = kAsyncEvent | 0x0009},
                  {"\r\n      Event Code 0009, ", "Unknown Event", "\r\n"}},
        PieceCase{"RaidStatusChange",
                  {.event_word = kAsyncEvent | 0x000B},
                  {"\r\n      Event Code 000B, ", "RAID Status Change (!)", "\r\n"}},
        PieceCase{"BusTimerExpired",
                  {.event_word = kAsyncEvent | 0x000D},
                  {"\r\n      Event Code 000D, ", "Bus Timer Expired", "\r\n"}},
        PieceCase{"PastTable",
                  {.event_word = kAsyncEvent | 0x000E},
                  {"\r\n      Event Code 000E, ", "Unknown Event", "\r\n"}},
        // The whole code is the key; an unknown code with data still closes its line.
        PieceCase{"LogDataHighByte",
                  {.event_word = kAsyncEvent | 0x0101, .unique_value = 0x20000001},
                  {"\r\n      Event Code 0101, ", "Unknown Event", "\r\n"}},
        PieceCase{"AllOnes",
                  {.event_word = kAsyncEvent | 0xFFFF},
                  {"\r\n      Event Code FFFF, ", "Unknown Event", "\r\n"}}),
    case_name);

}  // namespace
}  // namespace zivirozo::testing
