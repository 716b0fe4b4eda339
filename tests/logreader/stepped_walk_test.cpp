// The readers that go on from where they stopped (the ANSI record walk, the
// XML export parser, the .evtx and .evt file walks), read in steps as the
// page reads a file it may hold only part of: whatever the steps, they give
// what one reading gives, and a step reads nothing outside the bytes it says
// it needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include "evt_image.h"
#include "evtx_fixture.h"
#include "logs/ansi_records.h"
#include "logs/evt/file_reader.h"
#include "logs/evtx/file_reader.h"
#include "logs/xml/xml_events_reader.h"
#include "logwriter/event_mix.h"
#include "logwriter/evt_writer.h"
#include "logwriter/xml_writer.h"
#include "support/collecting_sink.h"
#include "support/test_sources.h"
#include "zivirozo/logs/ansi_record.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/input.h"
#include "zivirozo/logs/stepped_read.h"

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
                              const std::vector<std::uint64_t>& steps) {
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

// .evt logs whose reading leaves the order of the file: a wrapped log whose
// header was left behind (the end-of-file record is searched for, then the
// chain read from near the end of the file around to its start), with the
// length of the record split across the end damaged (read by its closing
// length, from bytes a small step has long passed) and an old record in the
// free space; the same log with its last bytes cut off (its last records
// lost); a larger log whose search for its end-of-file record takes several
// blocks; and a large wrapped log with many a record's length damaged.
struct EvtCase {
    const char* name;
    Bytes bytes;
    std::vector<std::string> problems;  // how the whole file's problems begin
    std::size_t recovered;
};

std::vector<EvtCase> evt_cases() {
    EventMix mix(8);
    std::vector<LogEvent> events;
    for (std::uint32_t n = 1; n <= 60; ++n) {
        events.push_back(mix.next());
        events.back().record_number = n;
    }
    std::uint64_t total = 0;
    for (const LogEvent& event : events) total += evt_record(event).size();
    const std::uint64_t size = total + 0x1000;
    EvtImage wrapped = evt_image(events, {.file_size = size,
                                          .oldest_at = (size - total / 3) & ~std::uint64_t{3},
                                          .stale_header = true});
    std::size_t split = 0;
    while (wrapped.record_offsets[split + 1] > wrapped.record_offsets[split]) ++split;
    EXPECT_GT(wrapped.record_offsets[split] + evt_record(events[split]).size(), size);
    wrapped.bytes[wrapped.record_offsets[split]] ^= 0x5A;
    LogEvent old = mix.next();
    old.record_number = 0x7000;
    put_in_ring(wrapped.bytes, wrapped.end_of_file + 0x28 + 0x100, evt_record(old));
    Bytes cut = wrapped.bytes;
    cut.resize(cut.size() - 0x700);

    std::vector<LogEvent> few(events.begin(), events.begin() + 8);
    const EvtImage far = evt_image(few, {.file_size = std::uint64_t{3} << 20,
                                         .oldest_at = (std::uint64_t{5} << 19) + 0x30,
                                         .stale_header = true});
    // Damage the byte window has slid past by the time it is known to be
    // one record: a large record whose length says it is small.
    std::vector<LogEvent> many;
    std::uint64_t many_total = 0;
    while (many_total < (std::uint64_t{11} << 18)) {
        many.push_back(mix.next());
        many.back().record_number = static_cast<std::uint32_t>(many.size());
        // Now and then a record of most of a window's block.
        if (many.size() % 1000 == 21) many.back().data.assign(600000, 0x27);
        many_total += evt_record(many.back()).size();
    }
    const std::uint64_t many_size = many_total + 0x1000;
    EvtImage damaged =
        evt_image(many, {.file_size = many_size, .oldest_at = (many_size / 2) & ~std::uint64_t{3}});
    std::size_t damaged_records = 0;
    for (std::size_t i = 0; i < many.size(); ++i) {
        if (i % 1000 == 20)
            put_le(damaged.bytes, damaged.record_offsets[i], std::uint32_t{0x40});
        else if (i % 37 == 5)
            damaged.bytes[damaged.record_offsets[i]] ^= 0x5A;
        else
            continue;
        ++damaged_records;
    }
    return {
        {"wrapped", wrapped.bytes, {"record " + std::to_string(split + 1) + " at "}, 2},
        {"wrapped and cut", cut, {"record ", "records "}, 1},
        {"far end", far.bytes, {}, 0},
        {"large, often damaged", damaged.bytes, {"record 6 at "}, damaged_records},
    };
}

TEST(SteppedWalk, EvtFilesWrappedSearchedDamagedOrCut) {
    for (const EvtCase& c : evt_cases()) {
        SCOPED_TRACE(c.name);
        MemorySource source(c.bytes);
        CollectingSink whole;
        read_log(LogFormat::kEvt, source, whole);
        ASSERT_GE(whole.problems.size(), c.problems.size()) << whole.all_problems();
        for (std::size_t i = 0; i < c.problems.size(); ++i)
            EXPECT_EQ(whole.problems[i].rfind(c.problems[i], 0), 0u) << whole.problems[i];
        EXPECT_EQ(std::ranges::count_if(whole.records, [](const auto& r) { return r.recovered; }),
                  static_cast<std::ptrdiff_t>(c.recovered));
        const std::vector<std::uint64_t> steps =
            c.bytes.size() < 0x10000 ? std::vector<std::uint64_t>{1, 7, 0x400, c.bytes.size()}
                                     : std::vector<std::uint64_t>{4096, 300000, c.bytes.size()};
        expect_steps_read_as_one<evt::FileWalk>(c.bytes, LogFormat::kEvt, steps);
    }
}

// The .evt files that once made a fuzz target fail: the one that read in
// steps found a ring not yet full read as joined when a step ended at its
// end.
TEST(SteppedWalk, EvtFilesThatOnceFailedAFuzzTarget) {
    std::size_t files = 0;
    for (const char* target : {"fuzz_evt", "fuzz_evt_records"}) {
        for (const auto& entry : std::filesystem::directory_iterator(
                 std::filesystem::path(ZIVIROZO_REGRESSIONS_DIR) / target)) {
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
            MemorySource source(bytes);
            CollectingSink whole;
            read_log(LogFormat::kEvt, source, whole);
            for (const std::uint64_t step : {1, 64, 4096})
                EXPECT_EQ(read_in_steps<evt::FileWalk>(bytes, step).calls, whole.calls)
                    << "steps of " << step;
            ++files;
        }
    }
    EXPECT_GE(files, 3u);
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

// What plan_steps() makes of an input, through the format table: a read in
// steps of the input's format, each step given only the bytes it says it
// reads and the file's first step, reading what one read does; none where
// the input is not read in steps.
TEST(SteppedRead, PlannedByTheInputsFormatOrNotAtAll) {
    const Bytes evt = [] {
        for (const EvtCase& c : evt_cases())
            if (c.bytes.size() > evt::FileWalk::kHeadBytes) return c.bytes;
        return Bytes();
    }();
    ASSERT_FALSE(evt.empty()) << "no .evt case larger than a step";
    const Bytes evtx = written_log(1500, 9).bytes;
    const Bytes xml = xml_export(XmlStyle{false, true}, false);
    const Bytes records = records_with_damage();
    struct Case {
        const char* name;
        const Bytes& bytes;
        std::uint64_t step;
        std::optional<LogFormat> planned;  // none: read whole
    };
    const Case cases[] = {
        {".evtx", evtx, 0x10000, LogFormat::kEvtx},
        {".evt", evt, evt::FileWalk::kHeadBytes, LogFormat::kEvt},
        {"XML export", xml, 30000, LogFormat::kXmlEvents},
        {"ANSI records", records, 30000, LogFormat::kAnsiRecords},
        {".evtx no larger than a step", evtx, evtx.size(), std::nullopt},
        {".evt, a step smaller than its head", evt, 0x10000, std::nullopt},
        {"no log", Bytes(200000, 0x41), 30000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoundedSource source(c.bytes);
        source.bound(0, c.bytes.size());
        CollectingSink stepped;
        const std::unique_ptr<SteppedRead> read = plan_steps(source, stepped, c.step);
        ASSERT_EQ(read != nullptr, c.planned.has_value());
        if (!read) continue;
        EXPECT_EQ(read->format(), *c.planned);
        for (bool more = true; more;) {
            const StepBytes step = read->next_step();
            source.bound(step.start, step.end, c.step);
            more = read->read_step();
        }
        source.bound(0, c.bytes.size());
        read->finish();
        MemorySource whole_source(c.bytes);
        CollectingSink whole;
        read_log(*c.planned, whole_source, whole);
        ASSERT_FALSE(whole.records.empty());
        EXPECT_EQ(stepped.calls, whole.calls);
    }
}

}  // namespace
}  // namespace zivirozo::logs::testing
