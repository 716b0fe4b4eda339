// Which records the library takes, and that it writes nothing for the rest.
#include <gtest/gtest.h>

#include "support/decoded_pieces.h"
#include "zivirozo/zivirozo.h"

namespace zivirozo::testing {
namespace {

struct EntryCase {
    const char* source;
    std::uint32_t event_id;
    int expected;
};

void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << '"' << c.source << "\" 0x" << std::hex << c.event_id;
}

class EntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryTest, DecodesOnlyControllerErrorsOfTheTwoSources) {
    const EntryCase& c = GetParam();
    EventLogRecord record;
    record.source = c.source;
    record.event_id = c.event_id;
    record.data = ErrorLogPacket{.event_word = 0xF0060000}.bytes();
    const Decoded out = decode(record.bytes());
    EXPECT_EQ(out.result, c.expected);
    if (c.expected == 0) {
        EXPECT_TRUE(out.pieces.empty());
    } else {
        EXPECT_EQ(out.pieces.back(), "\r\n----->SCSI Bus Reset Requested.\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    SourcesAndEventIds, EntryTest,
    ::testing::Values(EntryCase{"Halvoren", 0xC004000B, 1}, EntryCase{"Halvoren", 0x0000000B, 1},
                      EntryCase{"Halvoren", 0xFFFF000B, 1},  // the high word is never looked at
                      EntryCase{"HALVOREN", 0xC004000B, 1}, EntryCase{"hAlVoReN", 0xC004000B, 1},
                      EntryCase{"Tessvik", 0xC004000B, 1}, EntryCase{"tessVIK", 0x4004000B, 1},
                      EntryCase{"Halvoren", 0xC004000C, 0}, EntryCase{"Tessvik", 0xC0040000, 0},
                      EntryCase{"Halvoren", 0x000B0000, 0},  // 11 in the wrong half
                      EntryCase{"Halvoren2", 0xC004000B, 0}, EntryCase{"Halvore", 0xC004000B, 0},
                      EntryCase{"Halvoren ", 0xC004000B, 0}, EntryCase{"", 0xC004000B, 0},
                      EntryCase{"Disk", 0xC004000B, 0},
                      // Only ASCII letters fold: a byte above 0x7F must match exactly.
                      EntryCase{"Halvor\xC9n", 0xC004000B, 0},
                      EntryCase{"Tessv\xEDk", 0xC004000B, 0}));

TEST(EntryTest, RejectsRecordsTooShortForTheFixedPartOrSourceName) {
    const Bytes good = bare_event("Halvoren", 0xF0060000);
    ASSERT_EQ(decode(good).result, 1);

    // Given sizes below the fixed part, or cutting the source name before its NUL.
    for (std::size_t size : {0u, 3u, 4u, 55u, 56u, 60u, 64u}) {
        const Decoded out = decode(good, size);
        EXPECT_EQ(out.result, 0) << "size " << size;
        EXPECT_TRUE(out.pieces.empty()) << "size " << size;
    }
    // The first size that holds "Halvoren\0" is enough to be accepted.
    EXPECT_EQ(decode(good, 65).result, 1);

    // A Length field below the fixed part, whatever the buffer holds.
    EventLogRecord short_length;
    short_length.data = ErrorLogPacket{.event_word = 0xF0060000}.bytes();
    short_length.length = 55;
    EXPECT_EQ(decode(short_length.bytes()).result, 0);

    // A source name with no NUL before the end of the record.
    Bytes unterminated(56, 0);
    unterminated[0] = 64;
    unterminated[20] = 11;
    for (char c : std::string("Halvoren")) unterminated.push_back(static_cast<std::uint8_t>(c));
    EXPECT_EQ(decode(unterminated).result, 0);
}

TEST(EntryTest, NullArgumentsAreNotDecoded) {
    const Bytes record = bare_event("Halvoren", 0xF0060000);
    EXPECT_EQ(zivirozo_decode(nullptr, 100, nullptr, nullptr), 0);
    EXPECT_EQ(zivirozo_decode(record.data(), record.size(), nullptr, nullptr), 0);
}

}  // namespace
}  // namespace zivirozo::testing
