// The readers that go on from where they stopped (the ANSI record walk, the
// XML export parser, the .evtx chunk walk), read in steps as the page reads
// a file it may hold only part of: whatever the steps, they give what one
// reading gives, and a step reads nothing outside the bytes it says it needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "collecting_sink.h"
#include "evtx_fixture.h"
#include "logs/ansi_records.h"
#include "logs/evtx/file_reader.h"
#include "logs/xml/xml_events_reader.h"
#include "logwriter/event_mix.h"
#include "logwriter/xml_writer.h"
#include "zivirozo/logs/ansi_record.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/input.h"

namespace zivirozo::logs::testing {
namespace {

// Records with damage that outlasts a small step: a stretch of noise holding
// a false signature, a record whose closing length is wrong, and a cut last
// record.
Bytes records_with_damage() {
    EventMix mix(11);
    Bytes out;
    Bytes record;
    for (int i = 0; i < 600; ++i) {
        const LogEvent event = mix.next();
        build_ansi_record(event, event.source, record);
        if (i == 300) record[record.size() - 2] ^= 0x40;
        out.insert(out.end(), record.begin(), record.end());
        if (i == 150) {
            for (std::size_t n = 0; n < 5000; ++n) out.push_back(static_cast<std::uint8_t>(n * 37));
            const std::uint8_t fake[] = {0x40, 0, 0, 0, 'L', 'f', 'L', 'e'};
            out.insert(out.end() - 2000, fake, fake + sizeof fake);
        }
    }
    out.resize(out.size() - 10);
    return out;
}

// Bytes in memory that may be read only inside the bounds set last: the
// input's first `head` bytes, and [start, end).
class BoundedSource final : public ByteSource {
  public:
    explicit BoundedSource(std::span<const std::uint8_t> bytes) : bytes_(bytes), memory_(bytes) {}
    void bound(std::uint64_t start, std::uint64_t end, std::uint64_t head = 0) {
        start_ = start;
        end_ = std::min<std::uint64_t>(end, bytes_.size());
        head_ = head;
    }
    std::optional<std::uint64_t> size() const override { return bytes_.size(); }
    bool seekable() const override { return true; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        const std::uint64_t end = std::min<std::uint64_t>(offset + out.size(), bytes_.size());
        if ((offset < start_ || end > end_) && end > head_)
            ADD_FAILURE() << "read [" << offset << ", " << end << ") outside [" << start_ << ", "
                          << end_ << ") and the head [0, " << head_ << ")";
        return memory_.read_at(offset, out);
    }
    const std::string& error() const override { return memory_.error(); }

  private:
    std::span<const std::uint8_t> bytes_;
    MemorySource memory_;
    std::uint64_t start_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t head_ = 0;
};

// An export of the generated log's events, cut inside its last event when
// `cut`.
Bytes xml_export(XmlStyle style, bool cut) {
    Bytes out;
    BytesOutput output(out);
    XmlWriter writer(output, style);
    EventMix mix(5);
    for (int i = 0; i < 1500; ++i) writer.add(mix.next());
    writer.finish();
    if (cut) out.resize(out.size() - 700);
    return out;
}

// Reads `bytes` in steps of `step`, each step allowed only the bytes it
// says it needs (and the whole input at the end): what the walk gave.
template <class Walk>
CollectingSink read_in_steps(const Bytes& bytes, std::uint64_t step) {
    BoundedSource source(bytes);
    CollectingSink stepped;
    Walk walk(source, stepped);
    std::size_t steps = 0;
    for (bool more = true; more; ++steps) {
        const std::uint64_t limit = walk.position() + step;
        source.bound(walk.position(), limit + Walk::kStepOverhang, Walk::kHeadBytes);
        const std::uint64_t before = walk.position();
        more = walk.walk_before(limit) && walk.position() < bytes.size();
        if (more && walk.position() == before) {
            ADD_FAILURE() << "a step of " << step << " at " << before << " went nowhere";
            break;
        }
    }
    source.bound(walk.position(), bytes.size(), Walk::kHeadBytes);
    walk.finish();
    if (step < bytes.size()) {
        EXPECT_GT(steps, 1u) << "steps of " << step;
    }
    return stepped;
}

template <class Walk>
void expect_steps_read_as_one(const Bytes& bytes, LogFormat format,
                              std::initializer_list<std::uint64_t> steps) {
    MemorySource whole_source(bytes);
    CollectingSink whole;
    read_log(format, whole_source, whole);
    ASSERT_FALSE(whole.records.empty());
    for (const std::uint64_t step : steps)
        EXPECT_EQ(read_in_steps<Walk>(bytes, step).calls, whole.calls) << "steps of " << step;
}

TEST(SteppedWalk, AnsiRecordsWithDamageAcrossSteps) {
    const Bytes bytes = records_with_damage();
    MemorySource source(bytes);
    CollectingSink whole;
    read_log(LogFormat::kAnsiRecords, source, whole);
    ASSERT_EQ(whole.problems.size(), 3u) << whole.all_problems();
    expect_steps_read_as_one<ansi::RecordWalk>(bytes, LogFormat::kAnsiRecords,
                                               {1, 100, 4096, 30000, bytes.size()});
}

TEST(SteppedWalk, XmlExportsRootedOrNotWholeOrCut) {
    for (const auto& [style, cut] :
         {std::pair{XmlStyle{true, false}, true}, std::pair{XmlStyle{false, true}, false},
          std::pair{XmlStyle{false, false}, true}}) {
        SCOPED_TRACE(std::string(style.rooted ? "rooted" : "stream") +
                     (style.utf16 ? ", UTF-16" : "") + (cut ? ", cut" : ""));
        const Bytes bytes = xml_export(style, cut);
        expect_steps_read_as_one<xml::ExportWalk>(bytes, LogFormat::kXmlEvents,
                                                  {1, 100000, bytes.size()});
    }
}

// An .evtx file's header and chunk, as the file lays them out.
constexpr std::size_t kEvtxHeader = 4096;
constexpr std::size_t kChunk = 65536;

// Steps that end inside a chunk, on a chunk's end, one byte past it, and a
// few chunks on: a chunk is read by the step it starts in.
void expect_evtx_steps_read_as_one(const Bytes& bytes) {
    expect_steps_read_as_one<evtx::FileWalk>(
        bytes, LogFormat::kEvtx, {1, kChunk, kChunk + 1, 3 * kChunk + 100, bytes.size()});
}

// Space after a dirty log's chunks: junk, a blank chunk and junk again held
// back until the copy of a chunk of the log after them makes them damage;
// then junk and a blank chunk up to the end, the space the log had not used.
// With small steps the held chunks span several steps.
TEST(SteppedWalk, EvtxDirtyLogWithHeldSpaceAcrossSteps) {
    const WrittenLog log = written_log(1500, 9);
    const auto first_chunk = log.bytes.begin() + static_cast<long>(kEvtxHeader);
    const Bytes log_chunk(first_chunk, first_chunk + static_cast<long>(kChunk));
    const Bytes bytes =
        dirty_log_followed_by(log, {unzeroed_chunk(0x41), Bytes(kChunk, 0), unzeroed_chunk(0x10),
                                    log_chunk, unzeroed_chunk(0x22), Bytes(kChunk, 0)});
    MemorySource source(bytes);
    CollectingSink whole;
    read_log(LogFormat::kEvtx, source, whole);
    // The two junk chunks before the copy, and no more.
    ASSERT_EQ(whole.problems.size(), 2u) << whole.all_problems();
    ASSERT_EQ(std::count_if(whole.notes.begin(), whole.notes.end(),
                            [](const std::string& note) {
                                return note.ends_with(
                                    " and the 1 chunk after it hold no chunk: space the log had "
                                    "not used yet");
                            }),
              1);
    expect_evtx_steps_read_as_one(bytes);
}

// Clean, a log with a chunk past the header's count, its records recovered;
// dirty, the same chunk's records lie past the header's last. Logs cut
// inside a chunk, and short of the chunks their header counts.
TEST(SteppedWalk, EvtxLogsPastTheirCountOrCut) {
    const WrittenLog log = written_log(500);
    ASSERT_EQ(log.chunk_of(499), 2u);
    // A chunk of a longer log, holding record 501 and on.
    const WrittenLog longer = written_log(1500, 9);
    const auto chunk_at =
        longer.bytes.begin() + static_cast<long>(kEvtxHeader + longer.chunk_of(500) * kChunk);
    Bytes extended = log.bytes;
    extended.insert(extended.end(), chunk_at, chunk_at + static_cast<long>(kChunk));
    Bytes dirty = extended;
    put32(dirty, 120, 1);
    reseal_header(dirty);
    const auto cut = static_cast<long>(log.offsets[450] + 10);
    const struct {
        const char* what;
        Bytes bytes;
        const char* expected;  // in a call one reading makes
    } cases[] = {
        {"a chunk past the count", extended, " recovered "},
        {"dirty, a chunk past the count", dirty, "records lie past the header's last record 500"},
        {"cut inside a chunk", Bytes(log.bytes.begin(), log.bytes.begin() + cut), "(truncated)"},
        {"short of its count",
         Bytes(log.bytes.begin(), log.bytes.end() - static_cast<long>(kChunk)),
         "the header counts 3 chunks, the file holds 2 (truncated)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySource source(c.bytes);
        CollectingSink whole;
        read_log(LogFormat::kEvtx, source, whole);
        ASSERT_GE(std::count_if(whole.calls.begin(), whole.calls.end(),
                                [&](const std::string& call) {
                                    return call.find(c.expected) != std::string::npos;
                                }),
                  1)
            << c.expected;
        expect_evtx_steps_read_as_one(c.bytes);
    }
}

}  // namespace
}  // namespace zivirozo::logs::testing
