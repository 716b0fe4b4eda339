// ANSI records laid back to back: each record's fields as the host sees them,
// read into one event from record to record (its strings' room kept, fewer
// strings or more), and the texts of a record the sink will only count left
// unread.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "logs/ansi_records.h"
#include "support/collecting_sink.h"
#include "zivirozo/logs/ansi_record.h"
#include "zivirozo/logs/byte_source.h"

namespace zivirozo::logs::testing {
namespace {

// Builds four events into ANSI records, joins their bytes without gaps, and reads them back
// through an in-memory ByteSource into a CollectingSink. The same bytes are read twice, each time
// with a new source and sink: first with no filter set, then with a predicate that declines the
// second record's texts. Numbers, times and event IDs must match in both runs, while source,
// computer, strings and data must be empty for the declined record. The byte vector has to outlive
// each source, which only refers to it.
class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // An offset at the end or past it reads nothing, and returning here keeps the subtraction
        // below from wrapping. A read across the end is shortened: 10 bytes asked for at offset 95
        // of 100 give 5.
        if (offset >= bytes_.size()) return 0;
        const std::size_t n = std::min<std::size_t>(out.size(), bytes_.size() - offset);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
        return n;
    }
    std::optional<std::uint64_t> size() const override { return bytes_.size(); }
    bool seekable() const override { return true; }
    const std::string& error() const override { return error_; }

  private:
    const std::vector<std::uint8_t>& bytes_;
    std::string error_;
};

// Both times follow from the number, so record 3 gets 1709280003 and 1709280004. A time left over
// from a neighbouring record would therefore show as a mismatch.
LogEvent event_of(std::uint32_t number, std::uint32_t event_id, std::string source,
                  std::vector<std::string> strings, std::vector<std::uint8_t> data) {
    LogEvent event;
    event.record_number = number;
    event.time_generated = 1709280000 + number;
    event.time_written = 1709280001 + number;
    event.event_id = event_id;
    event.event_type = event_type::kError;
    event.source = std::move(source);
    event.computer = "SRV-STOR01";
    event.strings = std::move(strings);
    event.data = std::move(data);
    return event;
}

TEST(AnsiRecords, EachRecordsOwnFieldsAndNoTextsOfThoseOnlyCounted) {
    const std::vector<LogEvent> written = {
        event_of(1, 0xC004000B, "Halvoren", {"\\Device\\RaidPort0", "b", "c"}, {1, 2, 3}),
        event_of(2, 0x40001B58, "Service Control Manager", {"x", "y"}, {9}),
        event_of(3, 0xC004000B, "Tessvik", {"\\Device\\RaidPort1"}, {}),
        // More strings than the records before: those set aside come back, emptied.
        event_of(4, 0xC004000B, "Halvoren",
                 {"a string too long to be held inline", "", "\\Device\\RaidPort2", "d"}, {4}),
    };
    std::vector<std::uint8_t> bytes, record;
    for (const LogEvent& event : written) {
        build_ansi_record(event, event.source, record);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    for (const bool counted_only : {false, true}) {
        MemorySource source(bytes);
        CollectingSink sink;
        // The low word of 0xC004000B is 11 and that of 0x40001B58 is 7000, so only the second
        // record is declined.
        if (counted_only)
            sink.wants_source_of = [](const LogEvent& e) { return (e.event_id & 0xFFFF) == 11; };
        ansi::read(source, sink);
        // Stops the test on a wrong count, because the loop below indexes sink.records by position
        // in written.
        ASSERT_EQ(sink.records.size(), written.size()) << sink.all_problems();
        for (std::size_t i = 0; i < written.size(); ++i) {
            const LogEvent& read = sink.records[i].event;
            const LogEvent& expected = written[i];
            // Index 1 is the record with code 7000. Its texts must come back empty rather than as
            // those of the record before it.
            const bool texts = !counted_only || i != 1;
            EXPECT_EQ(read.record_number, expected.record_number) << i;
            EXPECT_EQ(read.time_generated, expected.time_generated) << i;
            EXPECT_EQ(read.time_written, expected.time_written) << i;
            EXPECT_EQ(read.event_id, expected.event_id) << i;
            EXPECT_EQ(read.source, texts ? expected.source : "") << i;
            EXPECT_EQ(read.computer, texts ? expected.computer : "") << i;
            EXPECT_EQ(read.strings, texts ? expected.strings : std::vector<std::string>{}) << i;
            EXPECT_EQ(read.data, texts ? expected.data : std::vector<std::uint8_t>{}) << i;
        }
    }
}

}  // namespace
}  // namespace zivirozo::logs::testing
