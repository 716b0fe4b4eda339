// The family's own adapter events: fixed notices, the RISC parity error with
// its source list, and AdapterControl with and without the login mask.
#include <gtest/gtest.h>

#include <cstdio>

#include "halvoren/halvoren_events.h"

namespace zivirozo::testing {
namespace {

class AdapterEventTest : public ::testing::TestWithParam<PieceCase> {};

TEST_P(AdapterEventTest, WritesEveryPiece) {
    EXPECT_EQ(halvoren_pieces(GetParam().packet), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Notices, AdapterEventTest,
    ::testing::Values(
        PieceCase{"BusScan", {.event_word = 0xF008FFFF}, {"\r\n----->Bus Scan Initiated.\r\n"}},
        PieceCase{"Checksum",
                     {.event_word = 0xF0090000, .unique_value = 0xFFFFFFFF},
                     {"\r\n----->Firmware checksum error.\r\n"}},
        PieceCase{"FailedToStart",
                     {.event_word = 0xF00A0000},
                     {"\r\n----->Firmware failed to start.\r\n"}},
        PieceCase{"FailedToInitialize",
                     {.event_word = 0xF00B0000},
                     {"\r\n----->Firmware failed to initialize.\r\n"}},
        PieceCase{
            "LoadError", {.event_word = 0xF00C0000}, {"\r\n----->Firmware load error.\r\n"}}),
    case_name);

// HCCR in the event parameter; IP and PSR in the unique value's halves.
PieceCase parity(const char* name, std::uint16_t hccr, Pieces sources) {
    char title[96];
    std::snprintf(
        title, sizeof title,
        "\r\n----->RISC detected parity error, IP = 1234, PSR = 5678\r\n      HCCR = %04X:",
        unsigned{hccr});
    Pieces expected = {title};
    expected.insert(expected.end(), sources.begin(), sources.end());
    expected.push_back(".\r\n");
    return {name, {.event_word = 0xF00D0000u | hccr, .unique_value = 0x12345678}, expected};
}

INSTANTIATE_TEST_SUITE_P(
    RiscParity, AdapterEventTest,
    ::testing::Values(
        parity("StaticRam", 0x0001, {" Static RAM"}),
        parity("GeneralRegisters", 0x0002, {" General Registers"}),
        parity("RamAndRegisters", 0x0003, {" Static RAM", ",", " General Registers"}),
        parity("InstructionQueue", 0x0004, {" Instruction Queue"}),
        parity("RamAndQueue", 0x0005, {" Static RAM", ",", " Instruction Queue"}),
        parity("RegistersAndQueue", 0x0006, {" General Registers", ",", " Instruction Queue"}),
        parity("AllThree", 0x0007,
               {" Static RAM", ",", " General Registers", ",", " Instruction Queue"}),
        parity("None", 0x0000, {" Unknown parity error"}),
        // Bits 3 to 15 name no source.
        parity("OnlyHigherBits", 0xFFF8, {" Unknown parity error"}),
        parity("AllBits", 0xFFFF,
               {" Static RAM", ",", " General Registers", ",", " Instruction Queue"})),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    AdapterControl, AdapterEventTest,
    ::testing::Values(
        PieceCase{"Complete",
                     {.event_word = 0xF01B8003, .unique_value = 0x000000FF},
                     {"\r\n----->AdapterControl called.\r\n      ControlType: 0x03\r\n",
                      "      Complete, LoginMask: 0x000000FF\r\n"}},
        PieceCase{"CompleteFullMask",
                     {.event_word = 0xF01BFFAB, .unique_value = 0xDEADBEEF},
                     {"\r\n----->AdapterControl called.\r\n      ControlType: 0xAB\r\n",
                      "      Complete, LoginMask: 0xDEADBEEF\r\n"}},
        // Bits 8 to 14 do not stand for completion.
        PieceCase{"NotComplete",
                     {.event_word = 0xF01B7F03, .unique_value = 0x000000FF},
                     {"\r\n----->AdapterControl called.\r\n      ControlType: 0x03\r\n"}}),
    case_name);

}  // namespace
}  // namespace zivirozo::testing
