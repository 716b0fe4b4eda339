// Failed mailbox commands: status and command names, their fallbacks, and the
// two mailbox registers.
#include <gtest/gtest.h>

#include "halvoren/halvoren_events.h"

namespace zivirozo::testing {
namespace {

class MailboxErrorTest : public ::testing::TestWithParam<PieceCase> {};

TEST_P(MailboxErrorTest, WritesFivePieces) {
    EXPECT_EQ(halvoren_pieces(GetParam().packet), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Events, MailboxErrorTest,
    ::testing::Values(
        PieceCase{"LoginFabricFailed",
                     {.event_word = 0x4005006F, .unique_value = 0x00020081},
                     {"\r\n----->Mailbox Cmd Err: 4005, ", "Error occurred during cmd exec",
                      "\r\n      Command: 006F, ", "MB_LOGIN_FABRIC, Login Fabric Port",
                      "\r\n      Mailbox1 0002, Mailbox2 0081\r\n"}},
        // A clean status is still printed with its command.
        PieceCase{"CompleteWithoutError",
                     {.event_word = 0x40000000},
                     {"\r\n----->Mailbox Cmd Err: 4000, ", "Command complete without error",
                      "\r\n      Command: 0000, ", "MB_NOP, No Operation",
                      "\r\n      Mailbox1 0000, Mailbox2 0000\r\n"}},
        PieceCase{"BothUnknownUpperCase",
                     {.event_word = 0x4FFFABCD, .unique_value = 0xFEDCBA98},
                     {"\r\n----->Mailbox Cmd Err: 4FFF, ", "Unknown error code!",
                      "\r\n      Command: ABCD, ", "Unknown Mailbox Command",
                      "\r\n      Mailbox1 FEDC, Mailbox2 BA98\r\n"}}),
    case_name);

struct TextCase {
    std::uint16_t value;
    const char* text;
};

// The status is the event code; piece 1 is its text.
TEST(MailboxErrorTest, StatusTextsAndTheirGaps) {
    const TextCase cases[] = {
        {0x4001, "Command invalid or not supported"},
        {0x4003, "A diagnostic command failed"},
        {0x4004, "Unknown error code!"},
        {0x400A, "SNS Not Logged In"},
        {0x400B, "Unknown error code!"},
        {0x407F, "Unknown error code!"},
        {0x4080, "PDISC failed on MB_LOGIN_FABRIC"},
        {0x4081, "Unknown error code!"},
        {0x40FF, "Unknown error code!"},
        {0x4100, "Mailbox command s/w timeout"},
        {0x4101, "Timeout waiting for mb start"},
        {0x4102, "Unknown error code!"},
        {0x4105, "Unknown error code!"},  // not 0x4005 with a bit added
    };
    for (const TextCase& c : cases) {
        const Pieces pieces = halvoren_pieces({.event_word = std::uint32_t{c.value} << 16});
        ASSERT_EQ(pieces.size(), 5u);
        EXPECT_EQ(pieces[1], c.text) << std::hex << c.value;
    }
}

// The command is the event parameter; piece 3 is its text.
TEST(MailboxErrorTest, CommandTextsAndTheirGaps) {
    const TextCase cases[] = {
        {0x0005, "MB_READWORD, Read  RAM Word"},
        {0x0020, "MB_GETINITID, Get Initiator SCSI ID"},
        {0x0021, "Unknown Mailbox Command"},
        {0x0022, "MB_GETRETRY, Get Retry Count & Delay"},
        {0x0053, "Unknown Mailbox Command"},
        {0x005D, "MB_DATARATE, Get/Set Data Rate (ISP 2300 only)"},
        {0x005F, "Unknown Mailbox Command"},
        {0x007E, "MB_LUNRESET, Logical Unit Reset"},
        {0x007F, "Unknown Mailbox Command"},
        {0x00FF, "Unknown Mailbox Command"},
        {0x0100, "MB_GETPORTID, Get Port ID from LoopId (ZARN)"},
        {0x0103, "MB_GET_NEW_PARAMS, Get additional parameters"},
        {0x0104, "Unknown Mailbox Command"},
        {0x1005, "Unknown Mailbox Command"},  // the whole word is the key
        {0x8000, "Unknown Mailbox Command"},
    };
    for (const TextCase& c : cases) {
        const Pieces pieces = halvoren_pieces({.event_word = 0x40010000u | c.value});
        ASSERT_EQ(pieces.size(), 5u);
        EXPECT_EQ(pieces[3], c.text) << std::hex << c.value;
    }
}

TEST(MailboxErrorTest, TablesHoldThirteenStatusesAndNinetyFourCommands) {
    EXPECT_EQ(count_named(
                  0x4000, 0x4FFF, 1, "Unknown error code!",
                  [](std::uint32_t status) { return ErrorLogPacket{.event_word = status << 16}; }),
              13u);
    EXPECT_EQ(count_named(0x0000, 0xFFFF, 3, "Unknown Mailbox Command",
                          [](std::uint32_t command) {
                              return ErrorLogPacket{.event_word = 0x40010000u | command};
                          }),
              94u);
}

}  // namespace
}  // namespace zivirozo::testing
