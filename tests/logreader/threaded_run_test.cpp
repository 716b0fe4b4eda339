// A run over an .evtx read on several threads whose observer writes its
// events there (event_writer): the same text, problems, counts and overview
// in the same order as the run on one thread that hands each event to
// event(), over damage, recovered records, dirty logs, duplicates, filters
// and an early stop; and what a writer throws reaches the caller.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "evtx_fixture.h"
#include "logs/place_text.h"
#include "logwriter/evtx_writer.h"
#include "written_logs.h"
#include "zivirozo/logs/render.h"
#include "zivirozo/logs/run.h"

namespace zivirozo::logs::testing {
namespace {

constexpr std::size_t kHeader = 4096;
constexpr std::size_t kChunk = 65536;

// Writes every event as JSON Lines into one transcript with the problems,
// as the tool does on one stream; from several threads, through writers of
// its own. Stops once `stop_after` pieces of text were written, if set.
class TranscriptObserver final : public RunObserver {
  public:
    explicit TranscriptObserver(OutputFormat format) : format_(format) {
        renderer_ = make_renderer(format_, false, sink_);
    }

    std::string transcript;
    std::size_t stop_after = 0;
    std::size_t writes = 0;
    std::size_t writers = 0;   // how many the run asked for
    std::size_t throw_at = 0;  // a writer throws at its event of this number

    void event(const RunEvent& e) override {
        if (throw_at != 0 && e.record.event.record_number == throw_at)
            throw std::runtime_error("the writer failed");
        sink_.text().clear();
        if (e.decoded)
            renderer_->decoded(e.record, e.text);
        else
            renderer_->not_decoded(e.record);
        write_text(sink_.text());
    }
    void problem(const Problem& p) override {
        transcript += "problem " + place_text(p.place) + ": " + p.what + "\n";
    }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return stop_after != 0 && writes >= stop_after; }

    std::unique_ptr<EventWriter> event_writer() override {
        ++writers;
        return std::make_unique<Writer>(format_, throw_at);
    }
    void write_text(std::string_view text) override {
        transcript += text;
        ++writes;
    }

  private:
    class Writer final : public EventWriter, private TextSink {
      public:
        Writer(OutputFormat format, std::uint64_t throw_at)
            : renderer_(make_renderer(format, false, *this)), throw_at_(throw_at) {}
        void write(const RunEvent& e, std::string& out) override {
            if (throw_at_ != 0 && e.record.event.record_number == throw_at_)
                throw std::runtime_error("the writer failed");
            out_ = &out;
            if (e.decoded)
                renderer_->decoded(e.record, e.text);
            else
                renderer_->not_decoded(e.record);
        }

      private:
        void write(std::string_view text) override { out_->append(text); }
        std::unique_ptr<Renderer> renderer_;
        std::uint64_t throw_at_;
        std::string* out_ = nullptr;
    };

    OutputFormat format_;
    StringSink sink_;
    std::unique_ptr<Renderer> renderer_;
};

struct Answer {
    std::string transcript;
    Counts counts;
    std::vector<SummaryRow> summary;
    std::string duplicates_origin;
    std::size_t writers = 0;
};

Answer run_over(const Bytes& log, RunOptions options, unsigned jobs, OutputFormat format,
                std::size_t stop_after = 0) {
    options.jobs = jobs;
    TranscriptObserver observer(format);
    observer.stop_after = stop_after;
    Run run(options, observer);
    MemorySource source(log);
    const Counts counts = run.read_input("test.evtx", source);
    return {observer.transcript, counts, run.input_summary().rows(), run.duplicates_origin(),
            observer.writers};
}

void expect_same(const Answer& threads, const Answer& one) {
    EXPECT_EQ(threads.transcript, one.transcript);
    EXPECT_EQ(threads.counts.read, one.counts.read);
    EXPECT_EQ(threads.counts.recovered, one.counts.recovered);
    EXPECT_EQ(threads.counts.decoded, one.counts.decoded);
    EXPECT_EQ(threads.counts.skipped, one.counts.skipped);
    EXPECT_EQ(threads.counts.unreadable, one.counts.unreadable);
    EXPECT_EQ(threads.counts.filtered, one.counts.filtered);
    EXPECT_EQ(threads.counts.duplicates, one.counts.duplicates);
    EXPECT_EQ(threads.duplicates_origin, one.duplicates_origin);
    ASSERT_EQ(threads.summary.size(), one.summary.size());
    for (std::size_t i = 0; i < one.summary.size(); ++i) {
        EXPECT_EQ(threads.summary[i].computer, one.summary[i].computer) << i;
        EXPECT_EQ(threads.summary[i].family, one.summary[i].family) << i;
        EXPECT_EQ(threads.summary[i].adapter, one.summary[i].adapter) << i;
        EXPECT_EQ(threads.summary[i].kind, one.summary[i].kind) << i;
        EXPECT_EQ(threads.summary[i].count, one.summary[i].count) << i;
        EXPECT_EQ(threads.summary[i].first_seen, one.summary[i].first_seen) << i;
        EXPECT_EQ(threads.summary[i].last_seen, one.summary[i].last_seen) << i;
    }
}

// The logs: clean; damaged (a broken chain, a chunk's checksum, the end
// cut); a dirty log over unused space; every event twice (the second
// copies duplicates).
std::vector<std::pair<std::string, Bytes>> test_logs() {
    std::vector<std::pair<std::string, Bytes>> logs;
    logs.emplace_back("clean", written_log(2500, 9).bytes);
    WrittenLog damaged = written_log(2500, 9);
    damaged.bytes[damaged.offsets[700] + 4] = 0x7F;
    damaged.bytes[kHeader + 3 * kChunk + 60] ^= 1;
    damaged.bytes.resize(damaged.bytes.size() - 1000);
    logs.emplace_back("damaged", damaged.bytes);
    logs.emplace_back("dirty", dirty_log_followed_by(written_log(2500, 3),
                                                     {unzeroed_chunk(0x41), unzeroed_chunk(0x42)}));
    std::vector<LogEvent> twice = mixed_events(1200, 4);
    const std::vector<LogEvent> again = twice;
    twice.insert(twice.end(), again.begin(), again.end());
    logs.emplace_back("twice", written_log<EvtxWriter>(twice));
    return logs;
}

TEST(ThreadedRun, HandsOnWhatOneThreadDoesFromAnyNumberOfThreads) {
    RunOptions summary;
    summary.summary = true;
    summary.adapters = true;
    RunOptions all;
    all.all = true;
    RunOptions filtered;
    filtered.all = true;
    filtered.filters.family = "Tessvik";
    RunOptions kept;
    kept.keep_duplicates = true;
    const struct {
        const char* name;
        RunOptions options;
        OutputFormat format;
    } cases[] = {
        {"adapter events", {}, OutputFormat::kText},
        {"every record", all, OutputFormat::kJson},
        {"summary", summary, OutputFormat::kText},
        {"one family", filtered, OutputFormat::kJson},
        {"duplicates kept", kept, OutputFormat::kJson},
    };
    bool duplicates_met = false;
    for (const auto& [log_name, log] : test_logs()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(log_name + std::string(", ") + c.name);
            const Answer one = run_over(log, c.options, 1, c.format);
            ASSERT_GT(one.counts.decoded, 10u);
            EXPECT_EQ(one.writers, 0u);
            duplicates_met = duplicates_met || one.counts.duplicates > 0;
            for (const unsigned jobs : {2u, 3u}) {
                SCOPED_TRACE(jobs);
                const Answer threads = run_over(log, c.options, jobs, c.format);
                EXPECT_GT(threads.writers, 0u);  // the threads wrote the events
                expect_same(threads, one);
            }
        }
    }
    EXPECT_TRUE(duplicates_met);
}

// Stopped while reading, the run hands on nothing after the record it
// stopped at, on threads as on one.
TEST(ThreadedRun, StopsAfterTheSameRecord) {
    RunOptions all;
    all.all = true;
    const Bytes log = written_log(2500, 9).bytes;
    const Answer whole = run_over(log, all, 1, OutputFormat::kText);
    const Answer one = run_over(log, all, 1, OutputFormat::kText, 700);
    ASSERT_LT(one.counts.read, whole.counts.read);
    for (const unsigned jobs : {2u, 3u})
        expect_same(run_over(log, all, jobs, OutputFormat::kText, 700), one);
}

TEST(ThreadedRun, WhatAWriterThrowsReachesTheCaller) {
    RunOptions all;
    all.all = true;
    const Bytes log = written_log(2500, 9).bytes;
    for (const unsigned jobs : {1u, 2u, 3u}) {
        TranscriptObserver observer(OutputFormat::kJson);
        observer.throw_at = 1800;
        all.jobs = jobs;
        logs::Run run(all, observer);
        MemorySource source(log);
        EXPECT_THROW(run.read_input("test.evtx", source), std::runtime_error) << jobs;
    }
}

}  // namespace
}  // namespace zivirozo::logs::testing
