// The event fields taken from the error-log packet, the adapter header, and
// the policy for records whose offsets reach outside them.
#include <gtest/gtest.h>

#include "common/event_record.h"
#include "support/decoded_pieces.h"

namespace zivirozo::testing {
namespace {

EventFields fields_of(const Bytes& record) {
    const auto view = EventRecord::open(record.data(), static_cast<std::uint32_t>(record.size()));
    EXPECT_TRUE(view.has_value());
    return view ? view->event_fields() : EventFields{};
}

Bytes packet_with(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    Bytes data(56, 0);
    for (auto [at, value] : bytes) data[at] = value;
    return data;
}

TEST(EventFieldsTest, AssembledLittleEndianByteByByte) {
    EventLogRecord record;
    record.data = packet_with({{16, 0x11},
                               {17, 0x22},
                               {18, 0x33},
                               {19, 0x44},
                               {52, 0x05},
                               {53, 0x00},
                               {54, 0x03},
                               {55, 0xF0},
                               {40, 0x01},
                               {41, 0xFF},
                               {42, 0xFF},
                               {43, 0xFF},
                               {44, 0x7D},
                               {48, 0x0B}});
    const EventFields f = fields_of(record.bytes());
    EXPECT_EQ(f.unique_value, 0x44332211u);
    EXPECT_EQ(f.unique_byte(0), 0x11);
    EXPECT_EQ(f.unique_byte(3), 0x44);
    EXPECT_EQ(f.unique_low_half(), 0x2211);
    EXPECT_EQ(f.unique_high_half(), 0x4433);
    EXPECT_EQ(f.event_word, 0xF0030005u);
    EXPECT_EQ(f.event_parameter(), 0x0005);
    EXPECT_EQ(f.parameter_low_byte(), 0x05);
    EXPECT_EQ(f.parameter_high_byte(), 0x00);
    EXPECT_EQ(f.event_code(), 0xF003);
    EXPECT_EQ(f.event_class(), 0xF000);
    EXPECT_EQ(f.path_id, 0x01);  // only the lowest byte of DumpData word 0
    EXPECT_EQ(f.target_id, 0x7D);
    EXPECT_EQ(f.lun, 0x0B);
}

TEST(EventFieldsTest, EventClassKeepsOnlyTheTopNibble) {
    const std::pair<std::uint32_t, std::uint16_t> cases[] = {
        {0x40010000, 0x4000}, {0x8FFF0000, 0x8000}, {0x3FFF0000, 0x3000}, {0x0000FFFF, 0x0000}};
    for (auto [word, event_class] : cases) {
        EventLogRecord record;
        record.data = ErrorLogPacket{.event_word = word}.bytes();
        EXPECT_EQ(fields_of(record.bytes()).event_class(), event_class) << std::hex << word;
    }
}

TEST(EventFieldsTest, OddDataOffsetReadsTheSameFields) {
    EventLogRecord aligned;
    aligned.data = ErrorLogPacket{.event_word = 0x80141234,
                                  .unique_value = 0xCAFEBABE,
                                  .path_id = 1,
                                  .target_id = 2,
                                  .lun = 3}
                       .bytes();
    EventLogRecord odd = aligned;
    odd.data_misalignment = 3;
    const Bytes aligned_bytes = aligned.bytes();
    const Bytes odd_bytes = odd.bytes();
    ASSERT_EQ(field32(odd_bytes, 52) % 2, 1u);
    const EventFields a = fields_of(aligned_bytes);
    const EventFields b = fields_of(odd_bytes);
    EXPECT_EQ(a.unique_value, b.unique_value);
    EXPECT_EQ(a.event_word, b.event_word);
    EXPECT_EQ(b.path_id, 1);
    EXPECT_EQ(b.target_id, 2);
    EXPECT_EQ(b.lun, 3);
    EXPECT_TRUE(std::equal(a.data.begin(), a.data.end(), b.data.begin(), b.data.end()));
}

struct HeaderCase {
    const char* name;
    std::vector<std::string> strings;
    std::optional<std::uint16_t> num_strings;
    std::optional<std::uint32_t> string_offset;
    std::vector<std::string> header;  // pieces before the event's own text
};

void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class AdapterHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(AdapterHeaderTest, WrittenOnlyForExactlyOneString) {
    const HeaderCase& c = GetParam();
    EventLogRecord record;
    record.strings = c.strings;
    record.num_strings = c.num_strings;
    record.string_offset = c.string_offset;
    record.data = ErrorLogPacket{.event_word = 0xF0070000}.bytes();
    std::vector<std::string> expected = c.header;
    expected.push_back("\r\n----->Adapter Initialization Complete.\r\n");
    EXPECT_EQ(decode(record.bytes()).pieces, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, AdapterHeaderTest,
    ::testing::Values(
        HeaderCase{"OneString", {"ql0"}, {}, {}, {"Adapter:   ", "ql0", "\r\n"}},
        HeaderCase{"EmptyString", {""}, {}, {}, {"Adapter:   ", "", "\r\n"}},
        HeaderCase{"NoStrings", {}, {}, {}, {}}, HeaderCase{"TwoStrings", {"a", "b"}, {}, {}, {}},
        HeaderCase{"OneStringAtOffsetZero", {"ql0"}, {}, 0u, {}},
        // The offset lies past the record: the name is empty, the header still written.
        HeaderCase{"OffsetPastRecord", {"ql0"}, {}, 0x7FFFFFF0u, {"Adapter:   ", "", "\r\n"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(AdapterHeaderTest, NameWithoutNulEndsAtTheRecordExtent) {
    // The string is the last thing before the record's end and has no NUL:
    // Length points right after its last character.
    EventLogRecord record;
    record.strings = {"ql0"};
    record.data = {};
    Bytes bytes = record.bytes();
    const std::uint32_t string_at = field32(bytes, 36);
    const std::uint32_t cut = string_at + 2;  // "ql" of "ql0"
    bytes[0] = static_cast<std::uint8_t>(cut);
    const Decoded out = decode(bytes);
    ASSERT_EQ(out.result, 1);
    ASSERT_GE(out.pieces.size(), 3u);
    EXPECT_EQ(out.pieces[1], "ql");
}

// Bytes at or past the record's extent are never read: event fields there read as
// zero, and the dump shows only the data inside the record.
TEST(RecordBoundsTest, DataCutAtTheExtent) {
    EventLogRecord record;
    record.strings.clear();
    record.data = ErrorLogPacket{.event_word = 0x12340000, .unique_value = 0x01020304}.bytes();
    Bytes bytes = record.bytes();
    const std::uint32_t data_at = field32(bytes, 52);

    // Cut the record 20 bytes into the data: the unique value survives, the event word is gone.
    const std::uint32_t extent = data_at + 20;
    const Decoded cut = decode(bytes, extent);
    ASSERT_EQ(cut.result, 1);
    const auto view = EventRecord::open(bytes.data(), extent);
    ASSERT_TRUE(view);
    const EventFields f = view->event_fields();
    EXPECT_EQ(f.unique_value, 0x01020304u);
    EXPECT_EQ(f.event_word, 0u);
    EXPECT_EQ(f.data.size(), 20u);
    // Event code 0 is an unknown code: the dump holds exactly the 20 bytes inside.
    EXPECT_EQ(cut.pieces.size(), 2u + 2u + 5u + 20u + 1u);
}

TEST(RecordBoundsTest, DataOffsetOrLengthBeyondTheRecord) {
    EventLogRecord beyond;
    beyond.strings.clear();
    beyond.data = ErrorLogPacket{.event_word = 0xF0060000}.bytes();
    beyond.data_offset = 0xFFFFFFF0;  // would wrap around in 32-bit arithmetic
    const Decoded far = decode(beyond.bytes());
    EXPECT_EQ(far.result, 1);
    EXPECT_EQ(far.pieces,
              (std::vector<std::string>{"\r\n----->Unknown Event Code", "\r\nData:", "\r\n"}));

    EventLogRecord long_data;
    long_data.strings.clear();
    long_data.data = Bytes(56, 0);
    long_data.data_length = 0xFFFFFFFF;
    const Bytes bytes = long_data.bytes();
    const std::uint32_t data_at = field32(bytes, 52);
    const Decoded out = decode(bytes);
    ASSERT_EQ(out.result, 1);
    // The dump runs to the end of the record (data, padding, trailing Length) and stops.
    const std::size_t shown = bytes.size() - data_at;
    std::size_t byte_pieces = 0;
    for (const std::string& piece : out.pieces) byte_pieces += piece.size() == 3 && piece[2] == ' ';
    EXPECT_EQ(byte_pieces, shown);
}

TEST(RecordBoundsTest, GivenSizeSmallerThanLengthBoundsTheRecord) {
    EventLogRecord record;
    record.strings.clear();
    record.data = ErrorLogPacket{.event_word = 0xF1000000, .unique_value = 7}.bytes();
    const Bytes bytes = record.bytes();
    const std::uint32_t data_at = field32(bytes, 52);
    // Everything up to and including the unique value, nothing of the event word.
    const Decoded out = decode(bytes, data_at + 24);
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(out.pieces.front(), "\r\n----->Unknown Event Code");
}

}  // namespace
}  // namespace zivirozo::testing
