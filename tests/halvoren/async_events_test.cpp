// Firmware asynchronous events: titles, each kind of detail, and the raw
// mailbox line for everything else.
#include <gtest/gtest.h>

#include <cstdio>

#include "halvoren/halvoren_events.h"

namespace zivirozo::testing {
namespace {

class AsyncEventTest : public ::testing::TestWithParam<PieceCase> {};

TEST_P(AsyncEventTest, WritesTitleAndDetail) {
    EXPECT_EQ(halvoren_pieces(GetParam().packet), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    MailboxLine, AsyncEventTest,
    ::testing::Values(
        PieceCase{"LoopUp",
                     {.event_word = 0x80111234, .unique_value = 0x56789ABC},
                     {"\r\n----->Asynchronous Event: 8011, ", "Firmware State Loop Up:",
                      "\r\n      Mailbox0 8011, Mailbox1 1234, Mailbox2 5678, Mailbox3 9ABC\r\n"}},
        PieceCase{"RequestQueueDoubleBlank",
                     {.event_word = 0x80030001, .unique_value = 0x00020003},
                     {"\r\n----->Asynchronous Event: 8003, ", "Error reading request  queue:",
                      "\r\n      Mailbox0 8003, Mailbox1 0001, Mailbox2 0002, Mailbox3 0003\r\n"}},
        PieceCase{"MultiFastPost32",
                     {.event_word = 0x8042FFFF, .unique_value = 0xFFFFFFFF},
                     {"\r\n----->Asynchronous Event: 8042, ", "Multi-fast post, 32 bit, Mail:",
                      "\r\n      Mailbox0 8042, Mailbox1 FFFF, Mailbox2 FFFF, Mailbox3 FFFF\r\n"}},
        PieceCase{"UnknownClassBase",
                     {.event_word = 0x80000000},
                     {"\r\n----->Asynchronous Event: 8000, ", "Unknown Event:",
                      "\r\n      Mailbox0 8000, Mailbox1 0000, Mailbox2 0000, Mailbox3 0000\r\n"}},
        // Neighbours of the Frame Dropped and Login Reject rows: no detail of theirs.
        PieceCase{"UnknownAfterFrameDropped",
                     {.event_word = 0x8049000A, .unique_value = 0x000B000C},
                     {"\r\n----->Asynchronous Event: 8049, ", "Unknown Event:",
                      "\r\n      Mailbox0 8049, Mailbox1 000A, Mailbox2 000B, Mailbox3 000C\r\n"}},
        PieceCase{"UnknownAfterLoginReject",
                     {.event_word = 0x80190000, .unique_value = 0x01020304},
                     {"\r\n----->Asynchronous Event: 8019, ", "Unknown Event:",
                      "\r\n      Mailbox0 8019, Mailbox1 0000, Mailbox2 0102, Mailbox3 0304\r\n"}},
        // 0x8101 is not 0x8001: the code is never masked to its low bits.
        PieceCase{"UnknownHighCode",
                     {.event_word = 0x81010000},
                     {"\r\n----->Asynchronous Event: 8101, ", "Unknown Event:",
                      "\r\n      Mailbox0 8101, Mailbox1 0000, Mailbox2 0000, Mailbox3 0000\r\n"}}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    DecodedDetail, AsyncEventTest,
    ::testing::Values(
        // Register values in lower case, the title's code in upper case.
        PieceCase{"FirmwareRegisters",
                     {.event_word = 0x80020ABC, .unique_value = 0xDEF0BEEF},
                     {"\r\n----->Asynchronous Event: 8002, ", "Firmware Unrecoverable error:",
                      "\r\n      ip: 0abc, r0: def0, r1: beef\r\n"}},
        PieceCase{"LipReset",
                     {.event_word = 0x8013F7AB, .unique_value = 0x12345678},
                     {"\r\n----->Asynchronous Event: 8013, ",
                      "LIP Reset Received:", "\r\n      Type = 0xF7AB\r\n"}},
        PieceCase{
            "LoginReject",
            {.event_word = 0x8018FFFF, .unique_value = 0x01020304},
            {"\r\n----->Asynchronous Event: 8018, ", "Login Reject.",
             "\r\n      LoopId 01, Reason: 02,\r\n      Explanation 03, VendorUnique 04\r\n"}},
        PieceCase{"FrameDropped",
                     {.event_word = 0x80481234, .unique_value = 0x0001FFFF},
                     {"\r\n----->Asynchronous Event: 8048, ", "Frame Dropped.",
                      "\r\n      RND Status: 0001:FFFF\r\n"}}),
    case_name);

// The title ends its line; the detail continues the indented one.
PieceCase port_database(const char* name, std::uint16_t loop_id, std::uint16_t change,
                           Pieces detail) {
    Pieces expected = {"\r\n----->Asynchronous Event: 8014, ", "Port database update:\r\n      "};
    expected.insert(expected.end(), detail.begin(), detail.end());
    return {name,
            {.event_word = 0x80140000u | loop_id, .unique_value = std::uint32_t{change} << 16},
            expected};
}

INSTANTIATE_TEST_SUITE_P(
    PortDatabase, AsyncEventTest,
    ::testing::Values(port_database("Login", 0x0012, 6, {"Login ", "Loop ID: 0x0012\r\n"}),
                      port_database("LoginLoopZero", 0x0000, 6, {"Login ", "Loop ID: 0x0000\r\n"}),
                      port_database("LogoutHighest", 0x00FF, 7, {"Logout ", "Loop ID: 0x00FF\r\n"}),
                      port_database("LogoutGlobal", 0xFFFF, 7, {"Logout ", "global event\r\n"}),
                      port_database("LoginGlobal", 0xFFFF, 6, {"Login ", "global event\r\n"}),
                      port_database("LoopIdTooHigh", 0x0100, 6, {"Unknown Loop ID\r\n"}),
                      port_database("LoopIdBelowGlobal", 0xFFFE, 7, {"Unknown Loop ID\r\n"}),
                      port_database("ChangeEight", 0x0005, 8, {"Unknown Loop ID\r\n"}),
                      port_database("ChangeFive", 0x0005, 5, {"Unknown Loop ID\r\n"}),
                      port_database("GlobalChangeZero", 0xFFFF, 0, {"Unknown Loop ID\r\n"})),
    case_name);

PieceCase rscn(const char* name, std::uint16_t parameter, std::uint16_t high_half,
                  Pieces detail) {
    Pieces expected = {"\r\n----->Asynchronous Event: 8015, ", "Registered State Change Notify:"};
    expected.insert(expected.end(), detail.begin(), detail.end());
    return {name,
            {.event_word = 0x80150000u | parameter,
             .unique_value = std::uint32_t{high_half} << 16 | 0xEEEE},
            expected};
}

INSTANTIATE_TEST_SUITE_P(
    StateChange, AsyncEventTest,
    ::testing::Values(rscn("Port", 0x0012, 0x0005, {"\r\n      Port: 0x120005\r\n"}),
                      rscn("DomainArea", 0x0112, 0x3456, {"\r\n      Domain/Area: 0x123456\r\n"}),
                      rscn("Domain", 0x02AB, 0xCDEF, {"\r\n      Domain: 0xABCDEF\r\n"}),
                      rscn("Fabric", 0x0300, 0x0000, {"\r\n      Fabric: 0x000000\r\n"}),
                      // No known format: the event ends at its title, without a line end.
                      rscn("FormatFour", 0x0412, 0x3456, {}), rscn("FormatFF", 0xFF12, 0x3456, {})),
    case_name);

// The stalled state is the unique value's high half; the parameter plays no part.
PieceCase loop_init(const char* name, std::uint16_t state, const char* text) {
    char status[32];
    std::snprintf(status, sizeof status, "\r\n      Status %04X, ", unsigned{state});
    return {name,
            {.event_word = 0x80172011, .unique_value = std::uint32_t{state} << 16 | 0x1001},
            {"\r\n----->Asynchronous Event: 8017, ", "Loop Init Timeout.", status, text, "\r\n"}};
}

INSTANTIATE_TEST_SUITE_P(
    LoopInitTimeout, AsyncEventTest,
    ::testing::Values(loop_init("NoLip", 0x0000, "LIP not rcvd in 45 ms."),
                      loop_init("NoLism", 0x1001, "LISM not returned within 2 sec."),
                      loop_init("MasterFirst", 0x2003, "Master, no LIFA in 2 seconds"),
                      loop_init("MasterLast", 0x200F, "Master, no CLS in 2 seconds"),
                      loop_init("NonMasterFirst", 0x2011, "Non-master, no LIPA in 2 seconds"),
                      loop_init("NonMasterLast", 0x201B, "Non-master, no CLS in 2 seconds"),
                      loop_init("NoNonMasterLifa", 0x2001, "Unknown state"),
                      loop_init("EvenBetween", 0x200E, "Unknown state"),
                      loop_init("EvenAfterMaster", 0x2010, "Unknown state"),
                      loop_init("PastNonMaster", 0x201D, "Unknown state"),
                      loop_init("HighBitsSet", 0xA011, "Unknown state")),
    case_name);

TEST(AsyncEventTest, TablesHoldTwentyEightEventsAndFifteenStates) {
    EXPECT_EQ(
        count_named(0x8000, 0x8FFF, 1, "Unknown Event:",
                    [](std::uint32_t code) { return ErrorLogPacket{.event_word = code << 16}; }),
        28u);
    EXPECT_EQ(count_named(0x0000, 0xFFFF, 3, "Unknown state",
                          [](std::uint32_t state) {
                              return ErrorLogPacket{.event_word = 0x80170000,
                                                    .unique_value = state << 16};
                          }),
              15u);
}

}  // namespace
}  // namespace zivirozo::testing
