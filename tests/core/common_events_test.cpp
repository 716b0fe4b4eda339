// The driver events both families print alike, through both families' decoders.
#include <gtest/gtest.h>

#include "support/decoded_pieces.h"

namespace zivirozo::testing {
namespace {

using Pieces = std::vector<std::string>;

// One event and the text both families must print for it. The packet is built once and decoded
// under each source name, so a case belongs here only if the two outputs are identical.
struct CommonCase {
    // Becomes the last part of the GoogleTest test name, so it must be unique and made of letters,
    // digits and underscores.
    const char* name;
    ErrorLogPacket packet;
    // Just the event's own pieces; the test puts the adapter header in front of them.
    Pieces expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommonCase. Without it, a failure would show the case as raw bytes.
void PrintTo(const CommonCase& c, std::ostream* os) {
    *os << c.name;
}

class CommonEventTest : public ::testing::TestWithParam<CommonCase> {};

TEST_P(CommonEventTest, SameTextInBothFamilies) {
    const CommonCase& c = GetParam();
    for (const char* source : {"Halvoren", "Tessvik"}) {
        const Decoded out = decode(adapter_event(source, c.packet));
        ASSERT_EQ(out.result, 1) << source;
        // The header comes as three separate pieces, with the device name in the middle one.
        Pieces expected = {"Adapter:   ", "\\Device\\RaidPort0", "\r\n"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        // Compares piece by piece rather than as joined text, so moving a line end from one piece
        // to the next fails even though the printed text stays the same.
        EXPECT_EQ(out.pieces, expected) << source;
    }
}

// The high half of event_word is the event code and the low half its parameter. In PortLoggedIn,
// 0xF0030021 gives code F003 and parameter 0021, printed low byte first as 21 00; the unique value
// 0x0201A0E0 follows the same way as E0 A0 01 02. In ScsiError, 0x12240570 splits from its lowest
// byte up into error 70, sense key 05, additional sense 24 and command 12.
INSTANTIATE_TEST_SUITE_P(
    Events, CommonEventTest,
    ::testing::Values(
        CommonCase{
            "BusResetError", {.event_word = 0x2000FFFF}, {"\r\n----->Error doing bus reset.\r\n"}},
        CommonCase{"InvalidSrb",
                   {.event_word = 0x20030000},
                   {"\r\n----->Invalid SCSI_REQUEST_BLOCK.\r\n"}},
        CommonCase{"UncachedExtension",
                   {.event_word = 0x20070000},
                   {"\r\n----->Can't get uncached extension.\r\n"}},
        CommonCase{"LunMaskPartial",
                   {.event_word = 0x200A0000},
                   {"\r\n----->LunMask registry error - Partial value.\r\n"}},
        CommonCase{"ScsiError",
                   {.event_word = 0xF0000000, .unique_value = 0x12240570, .target_id = 3},
                   {"\r\n----->SCSI Error:",
                    "\r\n      Error Code 70, Sense Key 05, Add'l Sense Code 24, Command Code 12.",
                    "\r\n      PathId: 00, TargetId: 03, LUN: 00\r\n"}},
        // Address bytes in lower case, sense bytes in upper case.
        CommonCase{"ScsiErrorCase",
                   {.event_word = 0xF0000000,
                    .unique_value = 0xABABABAB,
                    .path_id = 0xC0,
                    .target_id = 0x7D,
                    .lun = 0xEF},
                   {"\r\n----->SCSI Error:",
                    "\r\n      Error Code AB, Sense Key AB, Add'l Sense Code AB, Command Code AB.",
                    "\r\n      PathId: c0, TargetId: 7d, LUN: ef\r\n"}},
        CommonCase{
            "PortLoggedIn",
            {.event_word = 0xF0030021, .unique_value = 0x0201A0E0},
            {"\r\n----->Port Logged In: ", "\r\n      Port Name:  xx xx 21 00 E0 A0 01 02\r\n"}},
        CommonCase{
            "PortLoggedOut",
            {.event_word = 0xF004BEEF, .unique_value = 0xFFFFFFFF},
            {"\r\n----->Port Logged Out: ", "\r\n      Port Name:  xx xx EF BE FF FF FF FF\r\n"}},
        CommonCase{"IoRequests",
                   {.event_word = 0xF0050000, .unique_value = 0x10},
                   {"\r\n----->Resource Failure:", "\r\n      I/O Requests: ",
                    "Unavailable Count 00000010\r\n"}},
        CommonCase{"ExchangeCbs",
                   {.event_word = 0xF0050001, .unique_value = 0xDEADBEEF},
                   {"\r\n----->Resource Failure:", "\r\n      Exchange CBs: ",
                    "Unavailable Count DEADBEEF\r\n"}},
        CommonCase{"SequenceCbs",
                   {.event_word = 0xF0050002},
                   {"\r\n----->Resource Failure:", "\r\n      Sequence CBs: ",
                    "Unavailable Count 00000000\r\n"}},
        CommonCase{"UnknownResource",
                   {.event_word = 0xF0050003, .unique_value = 10},
                   {"\r\n----->Resource Failure:", "\r\n      UNKNOWN RESOURCE (!): ",
                    "Unavailable Count 0000000A\r\n"}},
        // The whole parameter names the resource: 0x0100 is not resource 0.
        CommonCase{"ResourceHighByte",
                   {.event_word = 0xF0050100},
                   {"\r\n----->Resource Failure:", "\r\n      UNKNOWN RESOURCE (!): ",
                    "Unavailable Count 00000000\r\n"}},
        CommonCase{"BusResetRequested",
                   {.event_word = 0xF0060000},
                   {"\r\n----->SCSI Bus Reset Requested.\r\n"}},
        CommonCase{"InitComplete",
                   {.event_word = 0xF0071234},
                   {"\r\n----->Adapter Initialization Complete.\r\n"}},
        CommonCase{"Overflow",
                   {.event_word = 0xF1000000, .unique_value = 5},
                   {"\r\n----->Event Buffer Overflow, 5 Events Lost.\r\n"}},
        CommonCase{"OverflowSigned",
                   {.event_word = 0xF1000000, .unique_value = 0xFFFFFFFF},
                   {"\r\n----->Event Buffer Overflow, -1 Events Lost.\r\n"}},
        CommonCase{"OverflowMinimum",
                   {.event_word = 0xF1000000, .unique_value = 0x80000000},
                   {"\r\n----->Event Buffer Overflow, -2147483648 Events Lost.\r\n"}}),
    [](const auto& test) { return std::string(test.param.name); });

// Which event codes end in the unknown-code dump, over all 65536 codes: those
// that neither the family's own table nor the common events hold.
struct CodeRange {
    std::uint32_t first;
    // Inclusive, so a single code is written with both ends equal.
    std::uint32_t last;
};

struct FamilyCodes {
    const char* source;
    std::vector<CodeRange> own;  // codes the family's decoder takes itself
};

// Scans the whole list, so the ranges need no order and may overlap; an empty list holds no code.
bool in_ranges(const std::vector<CodeRange>& ranges, std::uint32_t code) {
    for (const CodeRange& r : ranges)
        if (code >= r.first && code <= r.last) return true;
    return false;
}

// A plain test, so it runs in the suite CommonEventTest, while the cases above run under
// Events/CommonEventTest. A test filter has to allow for both names.
TEST(CommonEventTest, CodesNoHandlerTakesAreDumped) {
    // The gaps matter: 0xF001 and 0xF002 are left out because each family handles them itself.
    const std::vector<CodeRange> common = {
        {0x2000, 0x200A}, {0xF000, 0xF000}, {0xF003, 0xF007}, {0xF100, 0xF100}};
    // The Tessvik ranges restate the codes of kTessvikRoutes, so adding or removing a route there
    // needs the same change here. 0xF008 is listed for Halvoren alone and must therefore be dumped
    // for Tessvik.
    const FamilyCodes families[] = {
        {"Halvoren",
         {{0x4000, 0x4FFF},
          {0x8000, 0x8FFF},
          {0xF001, 0xF002},
          {0xF008, 0xF00D},
          {0xF01B, 0xF01B}}},
        {"Tessvik", {{0xF001, 0xF002}, {0xF009, 0xF009}, {0xF00E, 0xF019}}},
    };
    for (const FamilyCodes& family : families) {
        // The counter is wider than a code on purpose: a 16-bit one would wrap from 0xFFFF to 0
        // and the loop would never end.
        for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
            // The shift puts the code in the high half and leaves the parameter zero, so 0xF100 is
            // sent as 0xF1000000.
            const Decoded out = decode(bare_event(family.source, code << 16));
            ASSERT_EQ(out.result, 1);
            // Relies on these records producing no adapter header, which would otherwise be the
            // first piece.
            const bool dumped = out.pieces.front() == "\r\n----->Unknown Event Code";
            const bool handled = in_ranges(common, code) || in_ranges(family.own, code);
            // Checks both directions: a listed code must not be dumped, and an unlisted one must
            // be. The assertion ends the test at the first mismatch instead of reporting thousands
            // of codes.
            ASSERT_EQ(dumped, !handled) << family.source << " 0x" << std::hex << code;
        }
    }
}

}  // namespace
}  // namespace zivirozo::testing
