// Dispatch by event code and the family's own controller events.
#include <gtest/gtest.h>

#include "tessvik/tessvik_pieces.h"

namespace zivirozo::testing {
namespace {

class ControllerEventTest : public ::testing::TestWithParam<PieceCase> {};

TEST_P(ControllerEventTest, WritesExactPieces) {
    EXPECT_EQ(tessvik_pieces(GetParam().packet), GetParam().expected);
}

const Pieces kIocError0043 = {"\r\n----->IOC Error:", "\r\n      IOC Status:  0043, ",
                              "SCSI Device Not There", "\r\n",
                              "      PathId: 00, TargetId: 1a, LUN: 02\r\n"};

INSTANTIATE_TEST_SUITE_P(
    Events, ControllerEventTest,
    ::testing::Values(
        // Both IOC error codes print the same text.
        PieceCase{
            "IocError",
            {.event_word = 0xF0010043, .unique_value = 0xFFFFFFFF, .target_id = 0x1A, .lun = 2},
            kIocError0043},
        PieceCase{
            "IocErrorSecondCode",
            {.event_word = 0xF0020043, .unique_value = 0xFFFFFFFF, .target_id = 0x1A, .lun = 2},
            kIocError0043},
        PieceCase{"IocErrorUnknownStatus",
                  {.event_word = 0xF0028043, .path_id = 0xAB, .target_id = 0xCD, .lun = 0xEF},
                  {"\r\n----->IOC Error:", "\r\n      IOC Status:  8043, ", "Unknown IOC Status",
                   "\r\n", "      PathId: ab, TargetId: cd, LUN: ef\r\n"}},
        PieceCase{"InvalidFirmwareImage",
                  {.event_word = 0xF009FFFF, .unique_value = 7},
                  {"\r\n----->Invalid firmware image.\r\n"}},
        PieceCase{"InvalidIoIndex",
                  {.event_word = 0xF00EBEEF},
                  {"\r\n----->Invalid IoIndex (Target Mode).\r\n      IoIndex: BEEF\r\n"}},
        PieceCase{"InvalidInitiatorIndex",
                  {.event_word = 0xF00F0005},
                  {"\r\n----->Invalid Initiator Index (Target Mode).\r\n"
                   "      Initiator Index: 0005\r\n"}},
        PieceCase{"InitiatorNotLoggedIn",
                  {.event_word = 0xF010ABCD},
                  {"\r\n----->Initiator Not Logged In (Target Mode).\r\n"
                   "      Initiator Index: ABCD\r\n"}},
        PieceCase{"LogInfoRequested",
                  {.event_word = 0xF0110012, .unique_value = 0x20000001},
                  {"\r\n----->Log info requested:\r\n", "      IOCLogInfo: 20000001, ",
                   "FC frame corrupted/dropped\r\n", "      MPI Function: 0012, ",
                   "MPI_FUNC_FW_UPLOAD\r\n"}},
        // The MPI function line follows the second line of a state change.
        PieceCase{"LogInfoRequestedStateChange",
                  {.event_word = 0xF011FFFF, .unique_value = 0x27001711},
                  {"\r\n----->Log info requested:\r\n", "      IOCLogInfo: 27001711, ",
                   "State change info in low 24 bits\r\n",
                   "        Fault Code: ", "FLASH was busy when accessed", "\r\n",
                   "      MPI Function: FFFF, ", "Unknown function.\r\n"}},
        PieceCase{"LinkServicePostReply",
                  {.event_word = 0xF012FFFF},
                  {"\r\n----->Link Srvc Post Reply w/o Response Needed (Target Mode).\r\n"}},
        PieceCase{"UnknownElsCommand",
                  {.event_word = 0xF012FFFE},
                  {"\r\n----->Unknown ELS Command Code.\r\n      ELS Command Code: FFFE\r\n"}},
        PieceCase{"UnknownElsCommandZero",
                  {.event_word = 0xF0120000},
                  {"\r\n----->Unknown ELS Command Code.\r\n      ELS Command Code: 0000\r\n"}},
        PieceCase{"UnknownFunctionCode",
                  {.event_word = 0xF0130099, .unique_value = 0x4C001711},
                  {"\r\n----->Unknown Function Code.", "\r\n      Function Code: 0099\r\n",
                   "      Doorbell Register: 4C001711\r\n        IOC State: ", "Fault\r\n",
                   "        Fault Code: ", "FLASH was busy when accessed", "\r\n",
                   "        Doorbell Used\r\n", "        Initialized by: ", "Host Driver\r\n"}},
        // A zero command ends the text after the error line.
        PieceCase{"DoorbellErrorNoCommand",
                  {.event_word = 0xF0140001},
                  {"\r\n----->Doorbell Command Error.\r\n      Command: 00000000, Code: 0001\r\n"
                   "      ",
                   "Doorbell alaready in use", "\r\n"}},
        // Any nonzero command shows its top byte as the MPI function, even zero.
        PieceCase{"DoorbellErrorLowByteOnly",
                  {.event_word = 0xF0140007, .unique_value = 0x000000FF},
                  {"\r\n----->Doorbell Command Error.\r\n      Command: 000000FF, Code: 0007\r\n"
                   "      ",
                   "Timeout waiting for completion", "\r\n", "      MPI Function: 0000, ",
                   "MPI_FUNC_IO_REQ\r\n"}},
        PieceCase{"DoorbellErrorFunctionByte",
                  {.event_word = 0xF0140003, .unique_value = 0x42000000},
                  {"\r\n----->Doorbell Command Error.\r\n      Command: 42000000, Code: 0003\r\n"
                   "      ",
                   "Timeout waiting for drbl to strt", "\r\n", "      MPI Function: 0042, ",
                   "Unknown function.\r\n"}},
        PieceCase{"DoorbellErrorUnknownZero",
                  {.event_word = 0xF0140000, .unique_value = 0x1234},
                  {"\r\n----->Doorbell Command Error.\r\n      Command: 00001234, Code: 0000\r\n"
                   "      ",
                   "Unknown error", "\r\n", "      MPI Function: 0000, ", "MPI_FUNC_IO_REQ\r\n"}},
        PieceCase{
            "DoorbellErrorUnknownEight",
            {.event_word = 0xF0140008, .unique_value = 0x09ABCDEF},
            {"\r\n----->Doorbell Command Error.\r\n      Command: 09ABCDEF, Code: 0008\r\n"
             "      ",
             "Unknown error", "\r\n", "      MPI Function: 0009, ", "MPI_FUNC_FW_DOWNLOAD\r\n"}},
        // The whole parameter is the error code: 0x0101 is not error 1.
        PieceCase{"DoorbellErrorHighByte",
                  {.event_word = 0xF0140101, .unique_value = 0xFFFFFFFF},
                  {"\r\n----->Doorbell Command Error.\r\n      Command: FFFFFFFF, Code: 0101\r\n"
                   "      ",
                   "Unknown error", "\r\n", "      MPI Function: 00FF, ", "Unknown function.\r\n"}},
        PieceCase{"ResetFailed",
                  {.event_word = 0xF0151234, .unique_value = 1},
                  {"\r\n----->FC Controller failed to reset.\r\n"}},
        PieceCase{"ReadyFailed",
                  {.event_word = 0xF0160000},
                  {"\r\n----->FC Controller failed to go to Ready state.\r\n"}},
        PieceCase{"DiagnosticMessagesFailed",
                  {.event_word = 0xF0170000},
                  {"\r\n----->Failure in Diagnostic Messages.\r\n"}},
        // The status line is ended by the status name, so a blank line follows.
        PieceCase{"CommandBufferPostError",
                  {.event_word = 0xF0190064, .unique_value = 0x123456AB},
                  {"\r\n----->Error Reply from Command Buffer Post, \r\n      IOC Status 0064, ",
                   "No Connection, Retryable", "\r\n", "\r\n      Priority/Reason AB\r\n"}},
        PieceCase{"CommandBufferPostUnknownStatus",
                  {.event_word = 0xF0190000, .unique_value = 0xFFFFFF05},
                  {"\r\n----->Error Reply from Command Buffer Post, \r\n      IOC Status 0000, ",
                   "Unknown IOC Status", "\r\n", "\r\n      Priority/Reason 05\r\n"}}),
    case_name);

// Codes the other family gives a meaning, and the mailbox and asynchronous
// ranges, which this family does not route by class.
TEST(TessvikDispatchTest, CodesWithoutHandlerAreDumped) {
    for (std::uint32_t code : {0xF008u, 0xF00Au, 0xF00Du, 0xF01Au, 0xF01Bu, 0xF0FFu, 0xF101u,
                               0x4001u, 0x8001u, 0x200Bu}) {
        const Pieces pieces = tessvik_pieces(code << 16 | 0x0001, 0x44332211);
        ASSERT_EQ(pieces.size(), 77u) << std::hex << code;
        EXPECT_EQ(pieces[0], "\r\n----->Unknown Event Code") << std::hex << code;
        EXPECT_EQ(pieces[1], "\r\nData:") << std::hex << code;
    }
}

TEST(TessvikDispatchTest, OwnEventFollowsAdapterHeader) {
    const Decoded out = decode(adapter_event("Tessvik", {.event_word = 0xF0150000}));
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.pieces, (Pieces{"Adapter:   ", "\\Device\\RaidPort0", "\r\n",
                                  "\r\n----->FC Controller failed to reset.\r\n"}));
}

}  // namespace
}  // namespace zivirozo::testing
