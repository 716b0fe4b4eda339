// Routing of the family's records: the mailbox and asynchronous classes are
// taken whole, ahead of any code lookup, and the adapter header comes first.
#include <gtest/gtest.h>

#include "halvoren/halvoren_events.h"

namespace zivirozo::testing {
namespace {

struct RouteCase {
    std::uint16_t code;
    const char* first_piece;
};

// The edges of each class and the codes next to it; which codes are dumped at
// all is proven for every code by the common events' test.
TEST(HalvorenDispatchTest, ClassesGoToTheirHandlers) {
    const RouteCase cases[] = {
        {0x3FFF, "\r\n----->Unknown Event Code"},
        {0x4000, "\r\n----->Mailbox Cmd Err: 4000, "},
        {0x4FFF, "\r\n----->Mailbox Cmd Err: 4FFF, "},
        {0x5000, "\r\n----->Unknown Event Code"},
        {0x7FFF, "\r\n----->Unknown Event Code"},
        {0x8000, "\r\n----->Asynchronous Event: 8000, "},
        {0x8FFF, "\r\n----->Asynchronous Event: 8FFF, "},
        {0x9000, "\r\n----->Unknown Event Code"},
        {0xF001, "\r\n----->ISP Error (Initiator):"},
        {0xF002, "\r\n----->ISP Error (Target):"},
        {0xF003, "\r\n----->Port Logged In: "},
        {0xF00D,
         "\r\n----->RISC detected parity error, IP = 0000, PSR = 0000\r\n      HCCR = 0000:"},
        {0xF01B, "\r\n----->AdapterControl called.\r\n      ControlType: 0x00\r\n"},
    };
    for (const RouteCase& c : cases) {
        const Pieces pieces = halvoren_pieces({.event_word = std::uint32_t{c.code} << 16});
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(pieces.front(), c.first_piece) << std::hex << c.code;
    }
}

TEST(HalvorenDispatchTest, AdapterHeaderPrecedesEveryKindOfEvent) {
    for (const std::uint32_t word : {0x4005006Fu, 0x80110000u, 0xF0010000u, 0xF0080000u,
                                     0xF00D0001u, 0xF01B0000u, 0xF00E0000u}) {
        const Decoded out = decode(adapter_event("Halvoren", {.event_word = word}));
        ASSERT_EQ(out.result, 1);
        Pieces expected = {"Adapter:   ", "\\Device\\RaidPort0", "\r\n"};
        const Pieces event = halvoren_pieces({.event_word = word});
        expected.insert(expected.end(), event.begin(), event.end());
        EXPECT_EQ(out.pieces, expected) << std::hex << word;
    }
}

}  // namespace
}  // namespace zivirozo::testing
