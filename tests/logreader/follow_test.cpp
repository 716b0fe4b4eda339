// What a run keeps between inputs under each duplicates policy, and a log
// read on after a record, as a program following a growing log reads it,
// with what the free space of the chunks it passes over still holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "logreader/evtx_fixture.h"
#include "logreader/written_logs.h"
#include "logwriter/event_mix.h"
#include "logwriter/evt_writer.h"
#include "logwriter/evtx_writer.h"
#include "logwriter/log_output.h"
#include "logwriter/xml_writer.h"
#include "zivirozo/logs/log.h"
#include "zivirozo/logs/run.h"

namespace zivirozo::logs::testing {
namespace {

struct Handed final : RunObserver {
    std::vector<std::string> events;
    std::vector<std::string> problems;
    void event(const RunEvent& e) override {
        events.push_back(std::to_string(e.record.event.record_number) + " " + std::string(e.text));
    }
    void problem(const Problem& p) override { problems.push_back(p.what); }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return false; }
};

TEST(DuplicatesPolicy, WhatEachPolicyCountsHandsOnAndKeeps) {
    // One .evt holding its events twice, read as two inputs.
    std::vector<LogEvent> twice = mixed_events(600, 7, 1);
    const std::size_t once = twice.size();
    for (std::size_t i = 0; i < once; ++i) twice.push_back(twice[i]);
    const Bytes log = written_log<EvtWriter>(twice);

    std::uint64_t d = 0;  // the decoded events of one copy
    {
        Handed handed;
        logs::Run run({}, handed);
        const Bytes single = written_log<EvtWriter>(mixed_events(600, 7, 1));
        MemorySource memory(single);
        d = run.read_input("single", memory).decoded;
    }
    ASSERT_GT(d, 10u);

    struct Case {
        const char* name;
        DuplicatesPolicy policy;
        bool keep_duplicates;
        // Per input: decoded, duplicates, and where they were read before.
        std::uint64_t decoded[2], duplicates[2];
        const char* origin[2];
        std::size_t index_size, index_inputs;  // after both inputs
    };
    const Case cases[] = {
        {"across", DuplicatesPolicy::kAcrossInputs, false, {d, 0}, {d, 2 * d}, {"a", "a"}, d, 2},
        {"within", DuplicatesPolicy::kWithinInput, false, {d, d}, {d, d}, {"a", "b"}, 0, 0},
        {"off", DuplicatesPolicy::kOff, false, {2 * d, 2 * d}, {0, 0}, {"", ""}, 0, 0},
        {"keep_duplicates",
         DuplicatesPolicy::kAcrossInputs,
         true,
         {2 * d, 2 * d},
         {0, 0},
         {"", ""},
         0,
         0},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.duplicates = c.policy;
        options.keep_duplicates = c.keep_duplicates;
        Handed handed;
        logs::Run run(options, handed);
        std::uint64_t handed_on = 0;
        for (int input = 0; input < 2; ++input) {
            MemorySource memory(log);
            const Counts counts = run.read_input(input == 0 ? "a" : "b", memory);
            EXPECT_EQ(counts.read, 2 * once) << c.name << input;
            EXPECT_EQ(counts.decoded, c.decoded[input]) << c.name << input;
            EXPECT_EQ(counts.duplicates, c.duplicates[input]) << c.name << input;
            EXPECT_EQ(run.duplicates_origin(), c.origin[input]) << c.name << input;
            handed_on += c.decoded[input];
        }
        EXPECT_EQ(handed.events.size(), handed_on) << c.name;
        EXPECT_EQ(run.duplicate_index().size(), c.index_size) << c.name;
        EXPECT_EQ(run.duplicate_index().inputs(), c.index_inputs) << c.name;
    }
}

TEST(DuplicatesPolicy, WithinOneInputNothingIsKeptPastAnInputsEnd) {
    const Bytes log = written_log<EvtWriter>(mixed_events(40, 7, 1));
    for (const DuplicatesPolicy policy : {DuplicatesPolicy::kWithinInput, DuplicatesPolicy::kOff}) {
        RunOptions options;
        options.duplicates = policy;
        Handed handed;
        logs::Run run(options, handed);
        for (int input = 0; input < 300; ++input) {
            MemorySource memory(log);
            run.read_input("input " + std::to_string(input), memory);
            ASSERT_EQ(run.duplicate_index().size(), 0u) << input;
            ASSERT_EQ(run.duplicate_index().inputs(), 0u) << input;
        }
        EXPECT_GT(run.total_counts().decoded, 300u);
    }
}

// The events and counts of a log read whole, then of the same log read on
// after a record: what comes is what the whole gave after that record.
struct Read {
    std::vector<std::string> events;
    std::vector<std::string> problems;
    Counts counts;
};

Read read_log(const Bytes& bytes, std::uint64_t after) {
    RunOptions options;
    options.all = true;
    options.after_record = after;
    Log log = Log::open(std::make_unique<MemorySource>(bytes), "log", options);
    Read read;
    for (const Event& event : log)
        read.events.push_back(std::to_string(event.record_id) + " " +
                              (event.decoded() ? event.decoded()->library_text : ""));
    for (const Problem& problem : log.problems()) read.problems.push_back(problem.what);
    read.counts = log.counts();
    return read;
}

TEST(AfterRecord, ALogIsReadOnAfterTheRecordGivenInEachFormat) {
    constexpr std::uint64_t kPast32 = (std::uint64_t{1} << 32) + 100;
    struct Case {
        const char* name;
        Bytes log;
        std::uint64_t first;
    };
    const Case cases[] = {
        {".evtx", written_log<EvtxWriter>(mixed_events(5000, 7, 1)), 1},
        {".evtx, ids past 32 bits", written_log<EvtxWriter>(mixed_events(5000, 7, kPast32)),
         kPast32},
        {".evt", written_log<EvtWriter>(mixed_events(3000, 7, 1)), 1},
        {"XML", written_log<XmlWriter>(mixed_events(2000, 7, kPast32)), kPast32},
    };
    for (const Case& c : cases) {
        const Read whole = read_log(c.log, 0);
        ASSERT_GT(whole.counts.decoded, 0u) << c.name;
        for (const std::uint64_t k : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{1777}}) {
            const std::uint64_t after = c.first + k;
            const Read on = read_log(c.log, after);
            const std::vector<std::string> expected(whole.events.begin() + static_cast<long>(k + 1),
                                                    whole.events.end());
            EXPECT_EQ(on.events, expected) << c.name << " after " << after;
            EXPECT_EQ(on.counts.read, whole.counts.read - (k + 1)) << c.name << after;
            EXPECT_EQ(on.counts.decoded + on.counts.skipped, on.counts.read) << c.name << after;
            EXPECT_EQ(on.problems, whole.problems) << c.name << after;
        }
        const Read none = read_log(c.log, c.first + 100000);
        EXPECT_TRUE(none.events.empty()) << c.name;
        EXPECT_EQ(none.counts.read, 0u) << c.name;
    }
}

TEST(AfterRecord, EvtxChunksWhollyBeforeTheRecordArePassedOverWhenTheirHeaderIsSound) {
    constexpr std::size_t kFileHeader = 4096, kChunk = 65536;
    const Bytes log = written_log<EvtxWriter>(mixed_events(5000, 7, 1));
    std::uint64_t first_last = 0;  // the last record id of the first chunk
    std::memcpy(&first_last, &log[kFileHeader + 32], 8);
    ASSERT_GT(first_last, 10u);
    ASSERT_GT(log.size(), kFileHeader + 2 * kChunk);

    // A record of the first chunk damaged: told when the chunk is read.
    Bytes damaged = log;
    damaged[kFileHeader + kChunk / 2] ^= 0x5A;
    ASSERT_FALSE(read_log(damaged, 0).problems.empty());
    const Read passed = read_log(damaged, first_last);
    EXPECT_TRUE(passed.problems.empty());
    EXPECT_EQ(passed.events, read_log(log, first_last).events);
    // One record short of the chunk's end, the chunk is read and its damage told.
    EXPECT_FALSE(read_log(damaged, first_last - 1).problems.empty());

    // Its header's checksum broken as well: the header is not trusted, the
    // chunk is read, its damage told, and none of its records is counted.
    Bytes untrusted = damaged;
    untrusted[kFileHeader + 40] ^= 0x01;
    const Read read = read_log(untrusted, first_last);
    EXPECT_FALSE(read.problems.empty());
    EXPECT_EQ(read.events, read_log(log, first_last).events);
}

// A chunk of classic events, one string each, numbered `numbers`; then, in
// its free space at odd places, old copies of the records `old`. Each copy
// was the first of its own chunk, as the chunk's first record is here, so
// its name and template offsets hold where it lies.
Bytes chunk_with_old_copies(std::initializer_list<std::uint64_t> numbers,
                            std::initializer_list<std::uint64_t> old) {
    const auto add = [](ChunkBuilder& chunk, std::uint64_t number, const std::string& text) {
        ClassicValues values;
        values.data = {{0x01, utf16(text)}};
        chunk.add(number, [&](XmlBuilder& x) {
            x.instance(
                1, [](XmlBuilder& t) { classic_event(t, 1); }, classic_values(values));
        });
    };
    ChunkBuilder chunk;
    for (const std::uint64_t number : numbers) add(chunk, number, "live " + std::to_string(number));
    std::size_t at = chunk.free_at + 13;
    Bytes bytes = chunk.finish();
    for (const std::uint64_t number : old) {
        ChunkBuilder copy;
        add(copy, number, "old " + std::to_string(number));
        const Bytes copied = copy.finish();
        std::copy(copied.begin() + 512, copied.begin() + static_cast<long>(copy.free_at),
                  bytes.begin() + static_cast<long>(at));
        at += copy.free_at - 512 + 7;
    }
    seal_chunk(bytes);
    return bytes;
}

TEST(AfterRecord, TheFreeSpaceOfAnEvtxChunkPassedOverIsStillScanned) {
    // Chunk 0 holds 1 to 3, and in its free space old copies of 9 (no longer
    // in the log) and of 2; chunk 1 holds 4 and 5.
    const Bytes log =
        evtx_file({chunk_with_old_copies({1, 2, 3}, {9, 2}), chunk_with_old_copies({4, 5}, {})}, 6);
    struct Case {
        std::uint64_t after;
        std::vector<std::string> events;  // record id and its string, "r" when recovered
    };
    const Case cases[] = {
        // The copy of 2 gives way to the log's own 2.
        {0, {"1 live 1", "2 live 2", "3 live 3", "4 live 4", "5 live 5", "9 old 9 r"}},
        // Chunk 0 passed over: its copy of 9 is still found, its copy of 2
        // is passed as the records at or before 3 are.
        {3, {"4 live 4", "5 live 5", "9 old 9 r"}},
        {5, {"9 old 9 r"}},
        {9, {}},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.all = true;
        options.after_record = c.after;
        Log read = Log::open(std::make_unique<MemorySource>(log), "log", options);
        std::vector<std::string> events;
        for (const Event& event : read)
            events.push_back(std::to_string(event.record_id) + " " +
                             (event.strings.empty() ? "" : event.strings[0]) +
                             (event.recovered ? " r" : ""));
        EXPECT_EQ(events, c.events) << "after " << c.after;
        EXPECT_EQ(read.outcome(), Outcome::kComplete) << "after " << c.after;
        EXPECT_EQ(read.counts().recovered, c.events.empty() ? 0u : 1u) << "after " << c.after;
    }
}

}  // namespace
}  // namespace zivirozo::logs::testing
