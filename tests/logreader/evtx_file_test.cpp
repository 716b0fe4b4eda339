// Whole .evtx files through the file-level reader: damage to the header and
// chunks, dirty logs and recovered records, streams, and the same sequence
// of records and problems from one thread and from several.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "evtx_fixture.h"
#include "logs/base/crc32.h"
#include "logs/evtx/file_reader.h"
#include "logwriter/event_mix.h"
#include "logwriter/evtx_writer.h"
#include "support/collecting_sink.h"
#include "support/test_sources.h"

namespace zivirozo::logs::testing {
namespace {

constexpr std::size_t kHeader = 4096;
constexpr std::size_t kChunk = 65536;

CollectingSink read_log(const Bytes& log, unsigned jobs = 1) {
    CollectingSink sink;
    MemorySource source(log);
    evtx::read(source, sink, jobs);
    return sink;
}

struct DamageCase {
    const char* what;
    std::function<void(Bytes&)> damage;
    std::string problem;  // how the one problem reported begins
    std::size_t records;
    std::size_t recovered;
};

TEST(EvtxFile, ReportsDamageInOurWordsAndReadsWhatIsLeft) {
    const WrittenLog log = written_log(500);
    ASSERT_EQ(log.chunk_of(499), 2u);
    const std::size_t chunk0 = log.records_in_chunk(0), chunk1 = log.records_in_chunk(1);
    const std::uint64_t second_chunk_record = log.offsets[log.first_in_chunk(1)];
    const DamageCase cases[] = {
        {"header cut short", [](Bytes& b) { b.resize(3000); },
         "file header: the file header is cut short: the file ends at offset 0xBB8, inside its "
         "4096-byte header",
         0, 0},
        {"header checksum", [](Bytes& b) { b[60] ^= 0x10; }, "file header: checksum mismatch", 500,
         0},
        {"no file signature", [](Bytes& b) { b[0] = 'X'; }, "file header: no file signature", 500,
         0},
        {"chunk header checksum", [](Bytes& b) { b[kHeader + 60] ^= 1; },
         "chunk 0 at offset 0x1000: chunk header checksum mismatch; its records are read and "
         "marked recovered",
         500, chunk0},
        {"records checksum",
         // The written time of a record: its structure holds.
         [&](Bytes& b) { b[second_chunk_record + 16] ^= 0x01; },
         "chunk 1 at offset 0x11000: records checksum mismatch; its records are read and marked "
         "recovered",
         500, chunk1},
        {"a chunk missing at the end", [](Bytes& b) { b.resize(kHeader + 2 * kChunk); },
         "file: the header counts 3 chunks, the file holds 2 (truncated)", chunk0 + chunk1, 0},
        {"cut inside a chunk header", [](Bytes& b) { b.resize(kHeader + 2 * kChunk + 100); },
         "chunk 2 at offset 0x21000: the file ends 100 bytes into the chunk (truncated), inside "
         "its header",
         chunk0 + chunk1, 0},
        {"free space offset outside the chunk",
         [](Bytes& b) {
             put32(b, kHeader + 48, 0x20000);
             const std::span<const std::uint8_t> chunk(b.data() + kHeader, kChunk);
             put32(b, kHeader + 124, crc32(chunk.subspan(128, 384), crc32(chunk.first(120))));
         },
         "chunk 0 at offset 0x1000: the free space offset 0x20000 lies outside the chunk", 500, 0},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = log.bytes;
        c.damage(damaged);
        const CollectingSink sink = read_log(damaged);
        ASSERT_EQ(sink.problems.size(), 1u) << sink.all_problems();
        EXPECT_EQ(sink.problems[0].rfind(c.problem, 0), 0u) << sink.problems[0];
        EXPECT_EQ(sink.records.size(), c.records);
        std::size_t recovered = 0;
        for (const ReadRecord& r : sink.records) recovered += r.recovered;
        EXPECT_EQ(recovered, c.recovered);
    }
}

TEST(EvtxFile, ReadsEveryWholeRecordBeforeTheCut) {
    const WrittenLog log = written_log(500);
    for (const std::size_t cut :
         {kHeader + 40000, kHeader + kChunk + 12345, kHeader + 2 * kChunk + 600}) {
        SCOPED_TRACE(cut);
        const std::size_t cut_chunk = (cut - kHeader) / kChunk;
        std::size_t whole = 0, whole_in_cut_chunk = 0;
        for (std::size_t i = 0; i < log.offsets.size(); ++i) {
            const bool ends_before = i + 1 < log.offsets.size() &&
                                     log.chunk_of(i + 1) == log.chunk_of(i) &&
                                     log.offsets[i + 1] <= cut;
            if (log.chunk_of(i) < cut_chunk || (log.chunk_of(i) == cut_chunk && ends_before))
                ++whole;
            if (log.chunk_of(i) == cut_chunk && ends_before) ++whole_in_cut_chunk;
        }
        const Bytes part(log.bytes.begin(), log.bytes.begin() + static_cast<long>(cut));
        const CollectingSink sink = read_log(part);
        EXPECT_EQ(sink.records.size(), whole);
        for (std::size_t i = 0; i < sink.records.size(); ++i)
            EXPECT_EQ(sink.records[i].event.record_number, i + 1);
        ASSERT_EQ(sink.problems.size(), 1u) << sink.all_problems();
        EXPECT_NE(sink.problems[0].find("(truncated); the " + std::to_string(whole_in_cut_chunk) +
                                        " whole records before the cut are read"),
                  std::string::npos)
            << sink.problems[0];
    }
}

// Past the count of a clean header, a chunk holds records the log dropped:
// they are kept, as recovered, only when the log holds no record of their
// number. A dirty header's count lags behind: its chunks are all live.
TEST(EvtxFile, KeepsRecoveredRecordsTheLogDoesNotHoldAndReadsDirtyLogsWhole) {
    const WrittenLog log = written_log(100);
    ASSERT_EQ(log.chunk_of(99), 0u);
    Bytes other;
    BytesOutput out(other);
    EvtxWriter writer(out);
    EventMix mix(6);
    for (int i = 0; i < 100; ++i) {
        LogEvent event = mix.next();
        event.record_number += i < 50 ? 0 : 1000;  // half the numbers held already
        writer.add(event);
    }
    writer.finish();
    Bytes extended = log.bytes;
    extended.insert(extended.end(), other.begin() + kHeader, other.begin() + kHeader + kChunk);

    const CollectingSink clean = read_log(extended);
    EXPECT_EQ(clean.problems, std::vector<std::string>{});
    ASSERT_EQ(clean.records.size(), 150u);
    EXPECT_FALSE(clean.records[99].recovered);
    EXPECT_TRUE(clean.records[100].recovered);
    EXPECT_EQ(clean.records[100].event.record_number, 1051u);

    put32(extended, 120, 1);  // dirty
    reseal_header(extended);
    const CollectingSink dirty = read_log(extended);
    EXPECT_EQ(dirty.problems, std::vector<std::string>{});
    ASSERT_EQ(dirty.records.size(), 200u);
    EXPECT_FALSE(dirty.records[150].recovered);
    ASSERT_EQ(dirty.notes.size(), 2u);
    EXPECT_EQ(dirty.notes[0].rfind("the log was not closed cleanly", 0), 0u);
    EXPECT_EQ(dirty.notes[1],
              "50 records lie past the header's last record 100; they are read as well");
}

// A dirty log's file reaches past its last chunk into space that need not be
// zeroed: chunks there with no signature are unused space, and nothing is
// lost; followed by a chunk of the log, they are damage in their place.
TEST(EvtxFile, TakesUnzeroedSpaceAfterADirtyLogForUnusedAndAHoleBeforeAChunkForDamage) {
    const WrittenLog log = written_log(1500, 9);
    const std::size_t chunks = log.chunk_of(1499) + 1;
    const Bytes log_chunk(log.bytes.begin() + kHeader, log.bytes.begin() + kHeader + kChunk);
    const std::string first_past = "chunk " + std::to_string(chunks) + " at offset 0x" + [&] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%zX", kHeader + chunks * kChunk);
        return std::string(hex);
    }();

    // Junk, a zeroed chunk, junk: all space the log had not used.
    const Bytes unused =
        dirty_log_followed_by(log, {unzeroed_chunk(0x41), Bytes(kChunk, 0), unzeroed_chunk(0x10)});
    // On threads, the note comes where one thread gives it: after the records.
    const CollectingSink one_thread = read_log(unused, 1);
    for (const unsigned jobs : {1u, 3u}) {
        const CollectingSink sink = read_log(unused, jobs);
        EXPECT_EQ(sink.calls, one_thread.calls) << jobs;
        EXPECT_EQ(sink.problems, std::vector<std::string>{}) << jobs;
        EXPECT_EQ(sink.records.size(), 1500u) << jobs;
        EXPECT_NE(std::find(sink.notes.begin(), sink.notes.end(),
                            first_past +
                                " and the 2 chunks after it hold no chunk: space the log had not "
                                "used yet"),
                  sink.notes.end())
            << jobs;
    }

    // A chunk of the log after the junk: the junk was a chunk, now damaged.
    const Bytes hole = dirty_log_followed_by(log, {unzeroed_chunk(0x41), log_chunk});
    const CollectingSink one = read_log(hole, 1);
    EXPECT_EQ(one.problems, std::vector<std::string>{first_past + ": no chunk signature"});
    for (const unsigned jobs : {2u, 3u}) EXPECT_EQ(read_log(hole, jobs).calls, one.calls) << jobs;

    // A log closed cleanly has no such space: its junk is damage.
    Bytes clean = unused;
    put32(clean, 120, 0);
    reseal_header(clean);
    EXPECT_EQ(read_log(clean).problems.size(), 2u);
}

// The calls the sink sees, from a stream as from memory, and from any number
// of threads as from one: over damage, free space and many chunks.
TEST(EvtxFile, GivesTheSameSequenceFromStreamsAndFromAnyNumberOfThreads) {
    std::vector<std::pair<std::string, Bytes>> logs;
    WrittenLog damaged = written_log(1500, 9);
    damaged.bytes[damaged.offsets[700] + 4] = 0x7F;  // a broken chain
    damaged.bytes[kHeader + 3 * kChunk + 60] ^= 1;   // a chunk header checksum
    damaged.bytes.resize(damaged.bytes.size() - 1000);
    logs.emplace_back("damaged", damaged.bytes);
    std::ifstream in(std::string(ZIVIROZO_EVTX_DATA_DIR) + "/system.evtx", std::ios::binary);
    logs.emplace_back("system.evtx", Bytes(std::istreambuf_iterator<char>(in), {}));
    for (const auto& [name, log] : logs) {
        SCOPED_TRACE(name);
        const CollectingSink one = read_log(log, 1);
        ASSERT_GT(one.records.size(), 100u);
        for (const unsigned jobs : {2u, 3u})
            EXPECT_EQ(read_log(log, jobs).calls, one.calls) << jobs;
        CollectingSink streamed;
        ForwardOnlySource stream(log);
        evtx::read(stream, streamed, 2);
        EXPECT_EQ(streamed.calls, one.calls);
    }
}

}  // namespace
// By default a log is read on no more threads than it has 32 chunks (2 MiB)
// for: a small one on the calling thread alone, a stream on every core.
TEST(EvtxFile, ReadsASmallLogOnOneThreadByDefault) {
    const unsigned cores = evtx::default_jobs();
    EXPECT_GE(cores, 1u);
    constexpr std::uint64_t kMiB = 1 << 20;
    const std::pair<std::uint64_t, unsigned> cases[] = {
        {0, 1},
        {kHeader + 17 * kChunk, 1},  // a 1 MiB log
        {4 * kMiB - 1, 1},
        {4 * kMiB, std::min(2u, cores)},
        {63 * kMiB, std::min(31u, cores)},
        {std::uint64_t{1} << 40, cores},
    };
    for (const auto& [size, jobs] : cases) EXPECT_EQ(evtx::default_jobs(size), jobs) << size;
}

}  // namespace zivirozo::logs::testing
