// Events pulled from an EventStream must be those a pushing Run hands on, in
// the same order, however far behind the caller falls, each with its
// record's channel; a cancel or an early end must stop the reading thread,
// not hang it; an exception from the caller's code must reach the caller,
// pushed or pulled, never end the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "logwriter/event_mix.h"
#include "logwriter/evt_writer.h"
#include "logwriter/evtx_writer.h"
#include "logwriter/log_output.h"
#include "support/collecting_observer.h"
#include "zivirozo/logs/event_stream.h"
#include "zivirozo/logs/run.h"

namespace zivirozo::logs::testing {
namespace {

template <typename Writer>
Bytes written_log(std::uint32_t records) {
    Bytes bytes;
    BytesOutput out(bytes);
    Writer writer(out);
    EventMix mix(3);
    for (std::uint32_t i = 0; i < records; ++i) writer.add(mix.next());
    writer.finish();
    return bytes;
}

std::vector<std::string> pushed(const RunOptions& options, const Bytes& log) {
    CollectingObserver lines;
    Run run(options, lines);
    MemorySource source(log);
    run.read_input("log", source);
    return lines.lines;
}

std::vector<std::string> pulled(EventStream& stream) {
    std::vector<std::string> lines;
    while (auto item = stream.next()) {
        if (const auto* e = std::get_if<StreamEvent>(&*item))
            lines.push_back(std::to_string(e->event.record_number) + (e->decoded ? " " : " -") +
                            e->text);
        else if (const auto* p = std::get_if<Problem>(&*item))
            lines.push_back("problem " + place_text(p->place) + ": " + p->what);
    }
    return lines;
}

TEST(EventStream, GivesWhatARunHandsOnInOrderHoweverFarBehindTheCallerIs) {
    Bytes damaged = written_log<EvtWriter>(400);
    damaged[damaged.size() / 2] ^= 0xFF;  // a record that cannot be read whole
    struct Case {
        const char* name;
        Bytes log;
        bool all;
        std::size_t ahead;
    };
    const Case cases[] = {
        {".evtx, decoded only", written_log<EvtxWriter>(3000), false, 1024},
        {".evtx, every record, one event ahead", written_log<EvtxWriter>(3000), true, 1},
        {".evt, every record", written_log<EvtWriter>(2000), true, 16},
        {"damaged .evt", damaged, true, 4},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.all = c.all;
        const std::vector<std::string> expected = pushed(options, c.log);
        EventStream stream(options, std::make_unique<MemorySource>(c.log), "log", c.ahead);
        EXPECT_EQ(pulled(stream), expected) << c.name;
        EXPECT_GT(stream.counts().read, 0u) << c.name;
        EXPECT_GT(stream.counts().decoded, 0u) << c.name;
    }
}

TEST(EventStream, CarriesEachRecordsChannelHoweverTheChunksAreRead) {
    struct Case {
        const char* name;
        Bytes log;
        unsigned jobs;
        const char* channel;
    };
    // Enough chunks that two jobs read them on threads of their own.
    const Bytes evtx = written_log<EvtxWriter>(12000);
    const Case cases[] = {
        {".evtx, one job", evtx, 1, "System"},
        {".evtx, chunks on two threads", evtx, 2, "System"},
        {".evt, which names none", written_log<EvtWriter>(400), 2, ""},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.all = true;
        options.jobs = c.jobs;
        EventStream stream(options, std::make_unique<MemorySource>(c.log), "log");
        std::size_t events = 0, named = 0;
        while (auto item = stream.next())
            if (const auto* e = std::get_if<StreamEvent>(&*item)) {
                ++events;
                if (e->channel == c.channel) ++named;
            }
        EXPECT_GT(events, 100u) << c.name;
        EXPECT_EQ(named, events) << c.name;
    }
}

TEST(EventStream, GivesTheSameInBatches) {
    const Bytes log = written_log<EvtxWriter>(3000);
    RunOptions options;
    options.all = true;
    const std::vector<std::string> expected = pushed(options, log);
    for (const std::size_t most : {std::size_t{1}, std::size_t{7}, std::size_t{5000}}) {
        EventStream stream(options, std::make_unique<MemorySource>(log), "log", 64);
        std::vector<std::variant<StreamEvent, Problem>> items;
        std::size_t batches = 0;
        while (const std::size_t moved = stream.next_batch(items, most)) {
            EXPECT_LE(moved, most);
            ++batches;
        }
        std::vector<std::string> lines;
        for (const auto& item : items) {
            const auto& e = std::get<StreamEvent>(item);
            lines.push_back(std::to_string(e.event.record_number) + (e.decoded ? " " : " -") +
                            e.text);
        }
        EXPECT_EQ(lines, expected) << "at most " << most << " a batch";
        EXPECT_LE(batches, expected.size());
        EXPECT_EQ(stream.next_batch(items, most), 0u) << "nothing once the input has ended";
        EXPECT_TRUE(stream.wait_for(std::chrono::milliseconds(0))) << "the end does not wait";
    }
}

TEST(EventStream, StopsReadingWhenCancelledOrLeftEarly) {
    const Bytes log = written_log<EvtWriter>(20000);
    RunOptions options;
    options.all = true;
    {
        EventStream stream(options, std::make_unique<MemorySource>(log), "log", 8);
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(stream.next().has_value());
        stream.cancel();
        std::size_t rest = 0;
        while (stream.next()) ++rest;
        EXPECT_LE(rest, 8u) << "no more than was queued comes after a cancel";
        EXPECT_LT(stream.counts().read, 20000u) << "the reading stopped early";
    }
    {
        // Left after two events: the destructor ends the reading thread.
        EventStream stream(options, std::make_unique<MemorySource>(log), "log", 8);
        ASSERT_TRUE(stream.next().has_value());
        ASSERT_TRUE(stream.next().has_value());
    }
}

// A stream over `log` whose read function throws once `limit` bytes are given,
// unless `limit` takes in the whole log.
std::unique_ptr<StreamSource> throwing_stream(const Bytes& log, std::size_t limit) {
    return std::make_unique<StreamSource>(
        [&log, limit, given = std::size_t{0}](std::span<std::uint8_t> out,
                                              std::string&) mutable -> std::size_t {
            if (given >= limit && limit < log.size()) throw std::runtime_error("the source broke");
            const std::size_t step = std::min(out.size(), std::min(limit, log.size()) - given);
            std::memcpy(out.data(), log.data() + given, step);
            given += step;
            return step;
        });
}

// The message of the std::runtime_error that `call` throws; "nothing thrown" otherwise.
std::string thrown(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "nothing thrown";
}

// Throws from its `throw_at`-th event.
class ThrowingObserver final : public QuietObserver {
  public:
    explicit ThrowingObserver(std::size_t throw_at) : throw_at_(throw_at) {}
    std::size_t events = 0;
    void event(const RunEvent&) override {
        if (++events == throw_at_) throw std::runtime_error("the observer broke");
    }

  private:
    std::size_t throw_at_;
};

TEST(EventStream, HandsAnExceptionFromTheCallersCodeToTheCaller) {
    const Bytes log = written_log<EvtxWriter>(3000);
    RunOptions options;
    options.all = true;
    const std::size_t all_events = pushed(options, log).size();
    const EventStream::ReadInput reads_then_throws = [](logs::Run& run, std::string_view name,
                                                        ByteSource& input) {
        run.read_input(name, input);
        throw std::runtime_error("the read function broke");
    };
    struct Case {
        const char* name;
        std::size_t source_limit;  // bytes the source gives before it throws
        EventStream::ReadInput read;
        std::string message;
        bool events_before;  // whether events are queued before the exception
    };
    const Case cases[] = {
        {"the source throws at once", 0, {}, "the source broke", false},
        {"the source throws after some chunks", 5 * 65536 + 4096, {}, "the source broke", true},
        {"the read function throws at the end", log.size(), reads_then_throws,
         "the read function broke", true},
    };
    for (const Case& c : cases) {
        for (const bool batches : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (batches ? ", in batches" : ", one at a time"));
            EventStream stream(options, throwing_stream(log, c.source_limit), "log", 16, c.read);
            std::size_t events = 0;
            std::vector<std::variant<StreamEvent, Problem>> items;
            EXPECT_EQ(thrown([&] {
                          if (batches)
                              while (stream.next_batch(items, 7) > 0) {
                              }
                          else
                              while (auto item = stream.next())
                                  if (std::holds_alternative<StreamEvent>(*item)) ++events;
                      }),
                      c.message);
            for (const auto& item : items)
                if (std::holds_alternative<StreamEvent>(item)) ++events;
            EXPECT_EQ(events > 0, c.events_before);
            EXPECT_LE(events, all_events);
            EXPECT_FALSE(stream.next().has_value()) << "thrown once, then the end";
            EXPECT_EQ(stream.next_batch(items, 7), 0u);
        }
    }
    // Never taken: the exception goes with the stream.
    EventStream left(options, throwing_stream(log, 65536), "log", 4);
    EXPECT_TRUE(left.wait_for(std::chrono::seconds(30)));
}

TEST(RunExceptions, ReachTheCallerOfAPushingRun) {
    const Bytes log = written_log<EvtxWriter>(3000);
    RunOptions options;
    options.all = true;
    for (const unsigned jobs : {1u, 4u}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        options.jobs = jobs;
        ThrowingObserver observer(100);
        logs::Run run(options, observer);
        MemorySource source(log);
        EXPECT_EQ(thrown([&] { run.read_input("log", source); }), "the observer broke");
        EXPECT_EQ(observer.events, 100u) << "nothing is handed on after the exception";

        ThrowingObserver quiet(0);
        logs::Run streamed(options, quiet);
        const auto stream = throwing_stream(log, 3 * 65536);
        EXPECT_EQ(thrown([&] { streamed.read_input("log", *stream); }), "the source broke");
    }
}

}  // namespace
}  // namespace zivirozo::logs::testing
