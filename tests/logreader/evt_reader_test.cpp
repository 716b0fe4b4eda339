// Our .evt reader: hand-made logs for what the writer does not make, and
// every log the tests make read alike by our reader and by libevt's (the
// reference), but where libevt is known to be wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "evt_image.h"
#include "logs/evt/file_reader.h"
#include "logwriter/event_mix.h"
#include "logwriter/evt_writer.h"
#include "reference_readers.h"
#include "support/test_sources.h"
#include "zivirozo/logs/byte_source.h"

namespace zivirozo::logs::testing {
namespace {

struct ReadRecord {
    LogEvent event;
    bool recovered;
};

struct Read {
    std::vector<ReadRecord> records;
    std::vector<std::string> problems;  // "where: what"
    std::vector<std::string> notes;

    std::vector<std::uint32_t> numbers(bool recovered) const {
        std::vector<std::uint32_t> out;
        for (const ReadRecord& r : records)
            if (r.recovered == recovered) out.push_back(r.event.record_number);
        return out;
    }
    std::string all_problems() const {
        std::string out;
        for (const std::string& p : problems) out += p + "\n";
        return out;
    }
};

class CollectingSink : public RecordSink {
  public:
    explicit CollectingSink(Read& read) : read_(read) {}
    void record(const InputRecord& record) override {
        read_.records.push_back({record.event, record.recovered});
    }
    void unreadable(ProblemKind, const ProblemPlace& place, std::string_view what) override {
        const std::string where = place_text(place);
        read_.problems.push_back(where.empty() ? std::string(what)
                                               : where + ": " + std::string(what));
    }
    void note(const ProblemPlace&, std::string_view what) override {
        read_.notes.emplace_back(what);
    }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool wants_details(const LogEvent&) const override { return true; }
    bool stopped() const override { return false; }

  private:
    Read& read_;
};

enum class Via { kFile, kStream };

Read read_ours(const Bytes& bytes, Via via = Via::kFile) {
    Read read;
    CollectingSink sink(read);
    if (via == Via::kStream) {
        ForwardOnlySource source(bytes);
        evt::read(source, sink);
    } else {
        MemorySource source(bytes);
        evt::read(source, sink);
    }
    return read;
}

Read read_reference(const Bytes& bytes) {
    Read read;
    CollectingSink sink(read);
    reference::read_evt(bytes, sink);
    return read;
}

std::vector<LogEvent> mixed_events(std::uint32_t seed, std::size_t count,
                                   std::uint32_t first_number = 1) {
    EventMix mix(seed);
    std::vector<LogEvent> events;
    for (std::size_t i = 0; i < count; ++i) {
        events.push_back(mix.next());
        events.back().record_number = first_number + static_cast<std::uint32_t>(i);
    }
    return events;
}

std::vector<std::uint32_t> numbers_of(const std::vector<LogEvent>& events) {
    std::vector<std::uint32_t> out;
    for (const LogEvent& event : events) out.push_back(event.record_number);
    return out;
}

std::uint64_t ring_bytes(const std::vector<LogEvent>& events) {
    std::uint64_t total = 0;
    for (const LogEvent& event : events) total += evt_record(event).size();
    return total;
}

Bytes written_log(const std::vector<LogEvent>& events) {
    Bytes bytes;
    BytesOutput out(bytes);
    EvtWriter writer(out);
    for (const LogEvent& event : events) writer.add(event);
    writer.finish();
    return bytes;
}

void expect_events(const Read& read, const std::vector<LogEvent>& events) {
    ASSERT_EQ(read.records.size(), events.size()) << read.all_problems();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const LogEvent& got = read.records[i].event;
        const LogEvent& want = events[i];
        SCOPED_TRACE("record " + std::to_string(want.record_number));
        EXPECT_EQ(got.record_number, want.record_number);
        EXPECT_EQ(got.time_generated, want.time_generated);
        EXPECT_EQ(got.event_id, want.event_id);
        EXPECT_EQ(got.source, want.source);
        EXPECT_EQ(got.computer, want.computer);
        EXPECT_EQ(got.user_sid, want.user_sid);
        EXPECT_EQ(got.strings, want.strings);
        EXPECT_EQ(got.data, want.data);
    }
}

TEST(EvtReader, SaysPlainlyThatTheHeaderIsCut) {
    const Bytes whole = written_log(mixed_events(1, 3));
    for (const std::size_t size : {8, 20, 47}) {
        const Read read = read_ours(Bytes(whole.begin(), whole.begin() + size));
        EXPECT_TRUE(read.records.empty());
        EXPECT_EQ(read.problems, std::vector<std::string>{
                                     "file header: the file ends after " + std::to_string(size) +
                                     " bytes, inside its 48-byte header (truncated)"});
    }
}

// The split falls inside a record's fixed part, inside a data section, and
// inside the end-of-file record; a file reads in the chain's order, a stream
// in file order.
TEST(EvtReader, ReadsALogWrappedAroundTheEndOfItsFile) {
    const auto events = mixed_events(2, 24);
    constexpr std::uint64_t kFileSize = 0x1800;
    const std::uint64_t total = ring_bytes(events);
    ASSERT_LT(total + 0x28 + 0x30, kFileSize);
    for (const std::uint64_t oldest_at :
         {kFileSize - 24, kFileSize - 160, kFileSize - 0x10 - total}) {
        SCOPED_TRACE("oldest record at " + std::to_string(oldest_at));
        const EvtImage image = evt_image(events, {.file_size = kFileSize, .oldest_at = oldest_at});
        const bool wrapped = oldest_at > image.end_of_file;

        const Read file = read_ours(image.bytes);
        EXPECT_EQ(file.problems, std::vector<std::string>{});
        EXPECT_EQ(file.numbers(true), std::vector<std::uint32_t>{});
        expect_events(file, events);

        std::vector<std::size_t> file_order(events.size());
        for (std::size_t i = 0; i < events.size(); ++i) file_order[i] = i;
        std::ranges::sort(file_order, {}, [&](std::size_t i) { return image.record_offsets[i]; });
        std::vector<LogEvent> in_file_order;
        for (const std::size_t i : file_order) in_file_order.push_back(events[i]);
        const Read stream = read_ours(image.bytes, Via::kStream);
        EXPECT_EQ(stream.problems, std::vector<std::string>{});
        EXPECT_EQ(stream.notes.size(), wrapped ? 1u : 0u);
        expect_events(stream, in_file_order);
    }
}

TEST(EvtReader, FollowsTheEndOfFileRecordWhenTheHeaderIsStale) {
    const auto events = mixed_events(3, 30);
    for (const std::uint64_t oldest_at : {0x30, 0x1F00}) {
        SCOPED_TRACE("oldest record at " + std::to_string(oldest_at));
        const EvtImage image =
            evt_image(events, {.file_size = 0x2000, .oldest_at = oldest_at, .stale_header = true});
        const Read read = read_ours(image.bytes);
        EXPECT_EQ(read.problems, std::vector<std::string>{});
        expect_events(read, events);
    }
}

// The free space keeps overwritten records: an old one is recovered, a copy
// of a record the log still holds is not handed on twice.
TEST(EvtReader, RecoversRecordsFromFreeSpaceUnlessTheLogHoldsTheirNumber) {
    const auto events = mixed_events(4, 6, 5);
    EvtImage image = evt_image(events, {.file_size = 0x2000});
    LogEvent old = mixed_events(9, 1, 2).front();
    LogEvent stale_copy = mixed_events(10, 1, 7).front();
    const std::uint64_t free_at = image.end_of_file + 0x28 + 0x40;
    put_in_ring(image.bytes, free_at, evt_record(stale_copy));
    put_in_ring(image.bytes, free_at + 0x400, evt_record(old));
    for (const Via via : {Via::kFile, Via::kStream}) {
        const Read read = read_ours(image.bytes, via);
        EXPECT_EQ(read.problems, std::vector<std::string>{});
        EXPECT_EQ(read.numbers(false), numbers_of(events));
        EXPECT_EQ(read.numbers(true), std::vector<std::uint32_t>{2});
        ASSERT_EQ(read.records.size(), events.size() + 1);
        EXPECT_EQ(read.records.back().event.data, old.data);
    }
}

// Record 3's leading length is broken: its closing length still frames it.
// With its first words gone as well, it is lost, and said to be.
TEST(EvtReader, ReadsOnAfterADamagedRecordAndSaysWhere) {
    const auto events = mixed_events(5, 6);
    const EvtImage image = evt_image(events, {.file_size = 0x2000});
    const std::uint64_t at = image.record_offsets[2];
    char offset[32];
    std::snprintf(offset, sizeof offset, "0x%llX", static_cast<unsigned long long>(at));
    const struct {
        std::size_t damaged_bytes;
        std::vector<std::uint32_t> recovered;
        std::vector<std::string> problems;
    } cases[] = {
        {2, {3}, {"record 3 at offset " + std::string(offset) + ": its length field is damaged"}},
        {8,
         {},
         {"record 3 at offset " + std::string(offset) +
              ": no record here; read on at the next record",
          "record 3: not found"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged_bytes);
        Bytes bytes = image.bytes;
        for (std::size_t i = 0; i < c.damaged_bytes; ++i) bytes[at + i] = 0x7F;
        const Read read = read_ours(bytes);
        EXPECT_EQ(read.numbers(false), (std::vector<std::uint32_t>{1, 2, 4, 5, 6}));
        EXPECT_EQ(read.numbers(true), c.recovered);
        ASSERT_EQ(read.problems.size(), c.problems.size()) << read.all_problems();
        for (std::size_t i = 0; i < c.problems.size(); ++i)
            EXPECT_EQ(read.problems[i].rfind(c.problems[i], 0), 0u) << read.problems[i];
    }
}

// --- The same logs read by libevt -------------------------------------------

// What a known fault of libevt looks like in one field of one record.
struct KnownFault {
    const char* field;
    const char* reason;
    bool (*explains)(const ReadRecord& ours, const ReadRecord& reference);
    // Shows only in the records a case lists as swallowed by libevt's recovery.
    bool swallowed_only = false;
};

bool has_non_bmp(const std::string& text) {
    return std::ranges::any_of(text, [](char c) { return (c & 0xF8) == 0xF0; });
}

constexpr KnownFault kKnownFaults[] = {
    {"data",
     "libevt takes the data section 2 bytes before its offset when padding lies before the strings",
     [](const ReadRecord& ours, const ReadRecord& reference) {
         const Bytes &a = ours.event.data, &b = reference.event.data;
         return a.size() == b.size() && a.size() >= 2 &&
                std::equal(a.begin(), a.end() - 2, b.begin() + 2);
     }},
    {"strings", "libevt turns characters beyond the BMP into other text",
     [](const ReadRecord& ours, const ReadRecord& reference) {
         const auto &a = ours.event.strings, &b = reference.event.strings;
         if (a.size() != b.size()) return false;
         for (std::size_t i = 0; i < a.size(); ++i)
             if (a[i] != b[i] && !has_non_bmp(a[i])) return false;
         return true;
     }},
    {"recovered",
     "libevt's recovery swallows the records after a record with a damaged length: they come "
     "back from it recovered, out of the chain",
     [](const ReadRecord& ours, const ReadRecord& reference) {
         return !ours.recovered && reference.recovered;
     },
     true},
};

struct Field {
    const char* name;
    bool (*same)(const ReadRecord& a, const ReadRecord& b);
};

constexpr Field kFields[] = {
    {"recovered",
     [](const ReadRecord& a, const ReadRecord& b) { return a.recovered == b.recovered; }},
    {"source",
     [](const ReadRecord& a, const ReadRecord& b) { return a.event.source == b.event.source; }},
    {"event ID",
     [](const ReadRecord& a, const ReadRecord& b) { return a.event.event_id == b.event.event_id; }},
    {"times",
     [](const ReadRecord& a, const ReadRecord& b) {
         return a.event.time_generated == b.event.time_generated &&
                a.event.time_written == b.event.time_written;
     }},
    {"computer",
     [](const ReadRecord& a, const ReadRecord& b) { return a.event.computer == b.event.computer; }},
    {"user SID",
     [](const ReadRecord& a, const ReadRecord& b) { return a.event.user_sid == b.event.user_sid; }},
    {"strings",
     [](const ReadRecord& a, const ReadRecord& b) { return a.event.strings == b.event.strings; }},
    {"data", [](const ReadRecord& a, const ReadRecord& b) { return a.event.data == b.event.data; }},
    {"type and category",
     [](const ReadRecord& a, const ReadRecord& b) {
         return a.event.event_type == b.event.event_type &&
                a.event.event_category == b.event.event_category;
     }},
};

struct DifferentialCase {
    std::string name;
    Bytes log;
    bool damaged_length = false;
    std::vector<std::uint32_t> read_by_closing_length = {};
    std::vector<std::uint32_t> swallowed_by_libevt = {};
};

// A record with `count` bytes of padding after the computer name, as the
// service aligns what follows.
Bytes with_padding_after_names(const LogEvent& event, std::size_t count) {
    Bytes record = evt_record(event);
    std::size_t at = 56;
    for (int text = 0; text < 2; at += 2)
        if (record[at] == 0 && record[at + 1] == 0) ++text;
    record.insert(record.begin() + static_cast<std::ptrdiff_t>(at), count, 0);
    for (const std::size_t field : {36, 44, 52})
        put_le(record, field,
               get_le<std::uint32_t>(record, field) + static_cast<std::uint32_t>(count));
    record.resize(record.size() - 4);
    pad_to(record, 4);
    const auto length = static_cast<std::uint32_t>(record.size() + 4);
    append_le(record, length);
    put_le(record, 0, length);
    return record;
}

std::vector<DifferentialCase> differential_cases() {
    std::vector<DifferentialCase> cases;
    for (const std::uint32_t seed : {1u, 2u, 3u})
        cases.push_back({"written log, seed " + std::to_string(seed),
                         written_log(mixed_events(seed, seed == 1 ? 3000 : 800))});
    std::vector<LogEvent> awkward = mixed_events(6, 4);
    // A string beyond the BMP between others, which must still read alike.
    awkward[1].strings = {"D:\\Pr\u00fcfberichte \u20ac", "\U0001F600 emoji", "after it", ""};
    awkward[2].source = "Ntfs \u00e9";
    awkward[2].computer = "H\u00d6ST";
    awkward[3].data.clear();
    awkward[3].strings.clear();
    cases.push_back({"awkward texts", written_log(awkward)});

    const auto wrapped = mixed_events(7, 60);
    cases.push_back(
        {"wrapped", evt_image(wrapped, {.file_size = 0x4000, .oldest_at = 0x3F00}).bytes});
    cases.push_back(
        {"stale header",
         evt_image(wrapped, {.file_size = 0x4000, .oldest_at = 0x3F00, .stale_header = true})
             .bytes});

    EvtImage free_space = evt_image(mixed_events(8, 10, 20), {.file_size = 0x2000});
    put_in_ring(free_space.bytes, free_space.end_of_file + 0x100,
                evt_record(mixed_events(9, 1, 3).front()));
    cases.push_back({"free space", free_space.bytes});

    EvtImage damaged = evt_image(mixed_events(10, 8), {.file_size = 0x2000});
    damaged.bytes[damaged.record_offsets[3]] = 0x7F;
    damaged.bytes[damaged.record_offsets[3] + 1] = 0x7F;
    cases.push_back({"damaged length", damaged.bytes, true, {4}, {5, 6, 7, 8}});

    auto padded_events = mixed_events(11, 6);
    EvtImage padded = evt_image(padded_events, {.file_size = 0x2000});
    Bytes padded_log(padded.bytes.begin(), padded.bytes.begin() + 0x30);
    for (const LogEvent& event : padded_events) {
        const Bytes record = with_padding_after_names(event, 2);
        padded_log.insert(padded_log.end(), record.begin(), record.end());
    }
    const auto end = static_cast<std::uint32_t>(padded_log.size());
    padded_log.insert(
        padded_log.end(), padded.bytes.begin() + static_cast<std::ptrdiff_t>(padded.end_of_file),
        padded.bytes.begin() + static_cast<std::ptrdiff_t>(padded.end_of_file) + 0x28);
    put_le(padded_log, end + 24, end);
    put_le(padded_log, 20, end);
    padded_log.resize(0x2000, 0);
    cases.push_back({"padding before the strings", padded_log});
    return cases;
}

TEST(EvtReaderAgainstLibevt, ReadsEveryRecordAlikeButForLibevtsKnownFaults) {
    for (const DifferentialCase& c : differential_cases()) {
        SCOPED_TRACE(c.name);
        const Read ours = read_ours(c.log);
        const Read reference = read_reference(c.log);
        if (!c.damaged_length) {
            EXPECT_EQ(ours.problems, std::vector<std::string>{});
        }
        std::map<std::uint32_t, const ReadRecord*> by_number;
        for (const ReadRecord& r : ours.records) by_number.emplace(r.event.record_number, &r);
        EXPECT_FALSE(ours.records.empty());
        std::size_t matched = 0;
        for (const ReadRecord& theirs : reference.records) {
            const auto found = by_number.find(theirs.event.record_number);
            if (found == by_number.end()) {
                ADD_FAILURE() << "record " << theirs.event.record_number
                              << ": libevt alone reads it";
                continue;
            }
            ++matched;
            const ReadRecord& mine = *found->second;
            for (const Field& field : kFields) {
                if (field.same(mine, theirs)) continue;
                const bool known = std::ranges::any_of(kKnownFaults, [&](const KnownFault& fault) {
                    return field.name == std::string_view(fault.field) &&
                           (!fault.swallowed_only ||
                            std::ranges::count(c.swallowed_by_libevt, theirs.event.record_number) ==
                                1) &&
                           fault.explains(mine, theirs);
                });
                EXPECT_TRUE(known)
                    << "record " << theirs.event.record_number << ": " << field.name << " differs";
            }
        }
        // Ours alone reads the record whose length is damaged, by its closing length.
        std::vector<std::uint32_t> ours_alone;
        for (const ReadRecord& r : ours.records)
            if (std::ranges::none_of(reference.records, [&](const ReadRecord& theirs) {
                    return theirs.event.record_number == r.event.record_number;
                }))
                ours_alone.push_back(r.event.record_number);
        EXPECT_EQ(ours_alone, c.read_by_closing_length);
        EXPECT_EQ(matched + ours_alone.size(), ours.records.size());
    }
}

}  // namespace
}  // namespace zivirozo::logs::testing
