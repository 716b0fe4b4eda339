// A Log's loop gives what a Run hands on for the same log, in order, with its
// problems and counts, however many steps the walk takes, and the same read
// ahead on threads; an event's times and record identifier survive at the
// log's full range and resolution; a problem's place is numbers; an input
// that cannot be read is an Error of its kind and place; an exception from the caller's
// source leaves the loop, read ahead too; a Log destroyed mid-loop stops its
// reading; every format is read in steps; decode() answers as the run does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "logreader/written_logs.h"
#include "logwriter/event_mix.h"
#include "logwriter/evt_writer.h"
#include "logwriter/evtx_writer.h"
#include "logwriter/log_output.h"
#include "logwriter/xml_writer.h"
#include "support/test_sources.h"
#include "zivirozo/logs/ansi_record.h"
#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/log.h"
#include "zivirozo/logs/run.h"
#include "zivirozo/logs/version.h"
#include "zivirozo/zivirozo.h"

namespace zivirozo::logs::testing {
namespace {

// A run's events and problems, one line each.
struct Pushed final : RunObserver {
    // Each line is record number, family and text with single spaces between.
    // LoopGivesWhatARunHandsOnWithItsProblemsAndCounts and
    // DecodeAnswersAsTheRunDoesForBothFamiliesAndAliases build the same form by hand, so a change
    // here has to be made there too.
    std::vector<std::string> events;
    std::vector<std::string> problems;
    void event(const RunEvent& e) override {
        events.push_back(std::to_string(e.record.event.record_number) + " " +
                         std::string(e.family) + " " + std::string(e.text));
    }
    void problem(const Problem& p) override {
        problems.push_back(place_text(p.place) + ": " + p.what);
    }
    void progress(std::uint64_t, std::uint64_t) override {}
    // Answering false lets the run go on to the end of its input, so the lists are complete when
    // they are compared.
    bool stopped() const override { return false; }
};

TEST(LogApi, LoopGivesWhatARunHandsOnWithItsProblemsAndCounts) {
    Bytes damaged = written_log<EvtWriter>(mixed_events(400, 3));
    // Flips every bit of the middle byte, so the damage has records on both sides of it and the
    // reader has to carry on past it.
    damaged[damaged.size() / 2] ^= 0xFF;
    Bytes cut_evtx = written_log<EvtxWriter>(mixed_events(3000, 3));
    // 70000 bytes is one chunk of 65536 and 4464 bytes more, so the file loses its last chunk and
    // ends inside the one before.
    cut_evtx.resize(cut_evtx.size() - 70000);
    struct Case {
        const char* name;
        Bytes log;
        bool all;
    };
    // Logs of several steps (a step is 1 MiB, an .evt's a little over 2), damaged and cut.
    const Case cases[] = {
        {".evtx of many steps, decoded only", written_log<EvtxWriter>(mixed_events(12000, 3)),
         false},
        {".evtx, every record", written_log<EvtxWriter>(mixed_events(3000, 3)), true},
        {".evtx cut short", cut_evtx, false},
        {".evt of several steps, every record", written_log<EvtWriter>(mixed_events(30000, 3)),
         true},
        {"damaged .evt", damaged, true},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.all = c.all;
        Pushed expected;
        // Qualified because a TEST body is a member of a class derived from ::testing::Test, where
        // plain Run would name that class's own function.
        logs::Run run(options, expected);
        MemorySource memory(c.log);
        const Counts counts = run.read_input("log", memory);

        Log log = Log::open(std::make_unique<MemorySource>(c.log), "log", options);
        std::vector<std::string> events;
        for (const Event& event : log) {
            const auto& decoded = event.decoded();
            // An event not decoded gives its number and two spaces, as Pushed does when family and
            // text are empty: "12" + " " + " ".
            events.push_back(std::to_string(event.record_id) + " " +
                             (decoded ? decoded->family + " " + decoded->library_text : " "));
            EXPECT_EQ(event.input, "log");
        }
        std::vector<std::string> problems;
        // Problems and counts are gathered as the loop reads, so they are compared only after it
        // has ended.
        for (const Problem& problem : log.problems())
            problems.push_back(place_text(problem.place) + ": " + problem.what);
        EXPECT_EQ(events, expected.events) << c.name;
        EXPECT_EQ(problems, expected.problems) << c.name;
        EXPECT_EQ(log.counts().read, counts.read) << c.name;
        EXPECT_EQ(log.counts().decoded, counts.decoded) << c.name;
        EXPECT_EQ(log.counts().unreadable, counts.unreadable) << c.name;
        EXPECT_EQ(log.outcome(), counts.outcome()) << c.name;
        // Two empty results would be equal too; this makes sure each log, damaged or cut, still
        // gave decoded events.
        EXPECT_GT(counts.decoded, 0u) << c.name;
    }
}

// One line of everything an Event holds, for comparing two loops.
std::string event_line(const Event& e) {
    // Times go in as tick counts, so a difference below a second shows. The data goes in by size
    // alone: two events that differ only in its bytes give the same line.
    std::string line = e.input + "|" + e.member + "|" + std::to_string(e.record_id) + "|" +
                       std::to_string(e.time_created.time_since_epoch().count()) + "|" +
                       std::to_string(e.time_written.time_since_epoch().count()) + "|" + e.source +
                       "|" + std::to_string(e.event_id) + "|" + std::to_string(e.level) + "|" +
                       e.channel + "|" + e.computer + "|" + e.user + "|" +
                       (e.recovered ? "recovered" : "") + "|" + std::to_string(e.data.size());
    for (const std::string& text : e.strings) line += "|" + text;
    if (e.decoded()) line += "|" + e.decoded()->family + "|" + e.decoded()->library_text;
    return line;
}

// Where two loops' events first part: "" when they are the same.
std::string first_difference(const std::vector<std::string>& got,
                             const std::vector<std::string>& expected) {
    // The form of std::mismatch with both ends is needed, as the lists may differ in length and
    // the walk has to stop at the shorter one.
    const auto [at, in_expected] =
        std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    if (at == got.end() && in_expected == expected.end()) return {};
    const auto index = at - got.begin();
    // Names one event instead of printing two lists of thousands. If got has 3 events and expected
    // 5 that begin alike, it reads "event 3 of 3 and 5: (none)", then the expected fourth event.
    return "event " + std::to_string(index) + " of " + std::to_string(got.size()) + " and " +
           std::to_string(expected.size()) + ": " + (at == got.end() ? "(none)" : *at) +
           "\n  expected " + (in_expected == expected.end() ? "(none)" : *in_expected);
}

// Copies of what a Log gave, which stay usable after loop_over() has returned and its Log is gone.
struct Loop {
    std::vector<std::string> events;
    std::vector<Problem> problems;
    Counts counts;
};

Loop loop_over(std::unique_ptr<ByteSource> source, RunOptions options) {
    Log log = Log::open(std::move(source), "log", options);
    Loop loop;
    for (const Event& event : log) loop.events.push_back(event_line(event));
    loop.problems = log.problems();
    loop.counts = log.counts();
    return loop;
}

// A stream over memory, as a pipe gives it.
std::unique_ptr<StreamSource> stream_of(const Bytes& bytes) {
    // The bytes are captured by reference and have to outlive the stream; the position is the
    // lambda's own and moves with each call, hence mutable.
    return std::make_unique<StreamSource>(
        [&bytes, at = std::size_t{0}](std::span<std::uint8_t> out, std::string&) mutable {
            // Gives what is left when that is less than asked for, then 0 once the end is reached.
            // With 10 bytes and room for 8, the calls give 8, 2 and 0.
            const std::size_t got = std::min(out.size(), bytes.size() - at);
            std::copy_n(bytes.begin() + static_cast<long>(at), got, out.begin());
            at += got;
            return got;
        });
}

TEST(LogApi, ReadAheadOnThreadsGivesWhatTheCallersThreadGives) {
    Bytes damaged = written_log<EvtxWriter>(mixed_events(12000, 3));
    // Chunks are 65536 bytes each after a file header of 4096, counted from 0: chunk 5 starts at
    // 331776, and this byte is 30000 into it.
    damaged[4096 + 5 * 65536 + 30000] ^= 0x5A;  // a record of chunk 5
    damaged[4096 + 9 * 65536 + 60] ^= 0x01;     // chunk 9's header checksum
    Bytes cut = written_log<EvtxWriter>(mixed_events(12000, 5));
    cut.resize(cut.size() - 70000);
    Bytes evtx;
    BytesOutput out(evtx);
    EvtxWriter writer(out, "Application");  // a channel of its own
    for (const LogEvent& event : mixed_events(12000, 7)) writer.add(event);
    writer.finish();
    struct Case {
        const char* name;
        Bytes log;
        bool all;
        bool stream;
        bool damaged;
    };
    // Logs of many chunks and steps, so that the chunks are read on threads too.
    const Case cases[] = {
        {".evtx, decoded only", evtx, false, false, false},
        {".evtx, every record", evtx, true, false, false},
        {".evtx as a stream", evtx, true, true, false},
        {"damaged .evtx", damaged, true, false, true},
        {".evtx cut short", cut, false, false, true},
        {".evt, every record", written_log<EvtWriter>(mixed_events(9000, 3)), true, false, false},
        {"XML export", written_log<XmlWriter>(mixed_events(3000, 3)), true, false, false},
    };
    for (const Case& c : cases) {
        // Each loop needs a source of its own, because Log::open() takes it over and reading moves
        // a stream's position. The stream refers to c.log, which lives as long as the cases.
        const auto source = [&] {
            // One branch has to be named as a pointer to the base class, since the pointers to
            // StreamSource and MemorySource have no common type by themselves.
            return c.stream ? std::unique_ptr<ByteSource>(stream_of(c.log))
                            : std::make_unique<MemorySource>(c.log);
        };
        RunOptions options;
        options.all = c.all;
        // Read before jobs is set, this loop is the measure for the two read ahead below.
        const Loop one = loop_over(source(), options);
        ASSERT_GT(one.events.size(), 100u) << c.name;
        // Problems have to appear exactly in the damaged and cut logs. Without this, a log that
        // never reported its damage would agree with itself at each number of jobs.
        EXPECT_EQ(one.problems.empty(), !c.damaged) << c.name;
        for (const unsigned jobs : {2u, 4u}) {
            options.jobs = jobs;
            const Loop ahead = loop_over(source(), options);
            const std::string what = std::string(c.name) + ", jobs " + std::to_string(jobs);
            EXPECT_EQ(first_difference(ahead.events, one.events), "") << what;
            // Compared as whole lists, so problems found on different threads have to arrive in
            // the same order as in one thread.
            EXPECT_EQ(ahead.problems, one.problems) << what;
            EXPECT_EQ(ahead.counts.read, one.counts.read) << what;
            EXPECT_EQ(ahead.counts.decoded, one.counts.decoded) << what;
            EXPECT_EQ(ahead.counts.recovered, one.counts.recovered) << what;
            EXPECT_EQ(ahead.counts.unreadable, one.counts.unreadable) << what;
            EXPECT_EQ(ahead.counts.outcome(), one.counts.outcome()) << what;
        }
    }
    // The channel too, which the threads reading chunks keep for the Log.
    RunOptions ahead;
    ahead.jobs = 2;
    // The bars on both sides make the match a whole field of event_line(), not a part of a longer
    // text. front() needs at least one event; the same log gave more than 100 above.
    EXPECT_NE(
        loop_over(std::make_unique<MemorySource>(evtx), ahead).events.front().find("|Application|"),
        std::string::npos);
}

TEST(LogApi, AProblemsPlaceIsNumbersAndItsTextTheTools) {
    const Bytes log = written_log<EvtxWriter>(mixed_events(3000, 3));
    struct Case {
        const char* what;
        std::size_t at;  // the byte broken
        std::uint8_t mask;
        ProblemKind kind;
        ProblemPlace place;
        std::string text;  // problem_text's beginning
    };
    // 0x11000 is 4096 + 65536, the start of chunk 1. The record's offset is 0x200 further, where
    // the chunk's first record begins, so the byte broken at 800 lies 288 bytes into it. The
    // number 207 follows from how many of these events fill chunk 0, so changing the events or the
    // writer moves it.
    ProblemPlace record = ProblemPlace::in_chunk(1, 0x11000);
    record.record = 207;
    record.offset = 0x11200;
    const Case cases[] = {
        {"a chunk's header checksum", 4096 + 65536 + 60, 0x01, ProblemKind::kDamagedChunk,
         ProblemPlace::in_chunk(1, 0x11000),
         "log: chunk 1 at offset 0x11000: chunk header checksum mismatch"},
        {"the file header's checksum", 60, 0x10, ProblemKind::kDamagedHeader,
         ProblemPlace::named(PlacePart::kFileHeader), "log: file header: checksum mismatch"},
        {"a record's event", 4096 + 65536 + 800, 0xFF, ProblemKind::kDamagedRecord, record,
         "log: chunk 1 at offset 0x11000, record 207 at offset 0x11200: its event cannot be "
         "read"},
    };
    for (const Case& c : cases) {
        // Each case breaks a fresh copy, so the damage of one does not show in the next.
        Bytes damaged = log;
        damaged[c.at] ^= c.mask;
        Log read = Log::open(std::make_unique<MemorySource>(damaged), "log");
        // The events are not looked at, but the loop has to run to its end for the problems to be
        // gathered.
        for (const Event& event : read) static_cast<void>(event);
        const auto& problems = read.problems();
        // One broken byte may lead to more than one problem, so the first of the expected kind is
        // looked up instead of the first in the list.
        const auto first = std::find_if(problems.begin(), problems.end(),
                                        [&](const Problem& p) { return p.kind == c.kind; });
        ASSERT_NE(first, problems.end()) << c.what;
        EXPECT_EQ(first->place, c.place) << c.what << ": " << place_text(first->place);
        EXPECT_EQ(first->input, "log") << c.what;
        EXPECT_TRUE(first->member.empty()) << c.what;
        // rfind() from position 0 can match only at the start, which makes this a test for a
        // prefix: the text may go on after it.
        EXPECT_EQ(problem_text(*first).rfind(c.text, 0), 0u) << problem_text(*first);
    }
}

// An .evtx log and an XML export of the same events, each with its channel.
Bytes xml_export(const std::vector<LogEvent>& events, const std::string& channel) {
    Bytes bytes;
    BytesOutput out(bytes);
    XmlWriter writer(out, XmlStyle{}, channel);
    for (const LogEvent& event : events) writer.add(event);
    // As with the .evtx writer, the export is complete only after finish(), so the bytes are
    // returned after it.
    writer.finish();
    return bytes;
}

TEST(LogApi, DecodedEventsCarryTheirFactsInUtf8) {
    const std::vector<LogEvent> events = mixed_events(200, 3);
    Bytes evtx;
    BytesOutput out(evtx);
    EvtxWriter writer(out, "Application");
    for (const LogEvent& event : events) writer.add(event);
    writer.finish();
    struct Case {
        const char* what;
        Bytes log;
        const char* channel;
    };
    const Case cases[] = {
        {".evtx", evtx, "Application"},
        {"XML export", xml_export(events, "System"), "System"},
    };
    for (const Case& c : cases) {
        Log log = Log::open(std::make_unique<MemorySource>(c.log), "log");
        std::size_t decoded = 0;
        for (const Event& event : log) {
            // The log is opened with default options, which hand on decoded events alone, so each
            // one in the loop has to carry its decode.
            ASSERT_TRUE(event.decoded()) << c.what;
            const Decoded& d = *event.decoded();
            // The two texts differ in their line ends: text has no '\r', while library_text keeps
            // CRLF.
            EXPECT_EQ(d.text.find('\r'), std::string::npos) << c.what;
            EXPECT_NE(d.library_text.find("\r\n"), std::string::npos) << c.what;
            // event_word() is given a LogEvent with nothing but its data set, so the kind is
            // worked out anew from the library text and the data alone.
            LogEvent fields;
            fields.data = event.data;
            EXPECT_EQ(d.kind, event_kind(d.library_text, event_word(fields))) << c.what;
            ASSERT_TRUE(d.code) << c.what;
            // Bytes 54 and 55 are a 16-bit number with the low byte first: 0x34 and 0x12 give
            // 0x1234. The shift binds tighter than the |, and the index needs at least 56 bytes of
            // data.
            EXPECT_EQ(*d.code, event.data[54] | event.data[55] << 8) << c.what;
            // The adapter is the event's string when there is exactly one; with none, or with
            // several, it is expected to be absent.
            EXPECT_EQ(d.adapter,
                      event.strings.size() == 1 ? std::optional(event.strings[0]) : std::nullopt)
                << c.what;
            EXPECT_EQ(event.code(), 11) << c.what;
            EXPECT_EQ(event.level, 2) << c.what << ": a controller error is logged as an error";
            EXPECT_EQ(event.channel, c.channel) << c.what;
            ++decoded;
        }
        EXPECT_GT(decoded, 10u) << c.what;
        EXPECT_EQ(log.outcome(), Outcome::kComplete) << c.what;
    }
}

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;
using std::chrono::sys_days;
using std::chrono::year;

TEST(LogApi, TimesAndRecordIdsSurviveAtTheLogsFullRangeAndResolution) {
    struct Case {
        const char* what;
        std::uint64_t record_id;
        EventTime time;
    };
    // A tick is 100 ns, so 5000000 of them make half a second. 2106-02-07 06:28:16 is 2^32 seconds
    // after 1970, one more than 32 bits hold. The year 30828 comes from 2^63 - 1 ticks after 1601,
    // 9223372036854775807, whose last seven digits are the 4775807 ticks given here.
    const Case cases[] = {
        {"the FILETIME epoch and a tick", 1,
         EventTime(sys_days{year{1601} / 1 / 1}) + EventTicks(1)},
        {"half a second before 1970", 2,
         EventTime(sys_days{year{1970} / 1 / 1}) - EventTicks(5000000)},
        {"past the 32-bit seconds of 2106", 3,
         EventTime(sys_days{year{2106} / 2 / 7} + hours(6) + minutes(28) + seconds(16)) +
             EventTicks(1234567)},
        {"the last FILETIME a SYSTEMTIME holds", (std::uint64_t{1} << 32) + 5,
         EventTime(sys_days{year{30828} / 9 / 14} + hours(2) + minutes(48) + seconds(5)) +
             EventTicks(4775807)},
        {"a record identifier past 32 bits", (std::uint64_t{1} << 40) + 7,
         EventTime(sys_days{year{2024} / 3 / 1}) + EventTicks(9999999)},
    };
    std::vector<LogEvent> events;
    EventMix mix(5);
    for (const Case& c : cases) {
        LogEvent event = mix.next();
        event.record_number = c.record_id;
        const auto since_1970 = c.time.time_since_epoch();
        // Rounds down, not toward zero, so that the ticks left over are never negative. Half a
        // second before 1970 becomes second -1 and 5000000 ticks; rounding toward zero would give
        // second 0 and -5000000, which the unsigned field cannot hold.
        const auto whole = std::chrono::floor<seconds>(since_1970);
        event.time_generated = event.time_written = whole.count();
        event.time_generated_ticks = event.time_written_ticks =
            static_cast<std::uint32_t>((since_1970 - whole).count());
        events.push_back(event);
    }
    RunOptions options;
    // The events are here for their times and numbers, and the mix may give some that do not
    // decode, so each record is asked for.
    options.all = true;
    const Bytes bytes = written_log<EvtxWriter>(events);
    Log log = Log::open(std::make_unique<MemorySource>(bytes), "log", options);
    std::size_t at = 0;
    for (const Event& event : log) {
        // Stops before cases is indexed past its end if the log gives more events than were
        // written; the check after the loop catches fewer.
        ASSERT_LT(at, std::size(cases));
        const Case& c = cases[at++];
        EXPECT_EQ(event.record_id, c.record_id) << c.what;
        EXPECT_EQ(event.time_created, c.time) << c.what;
        EXPECT_EQ(event.time_written, c.time) << c.what;
    }
    EXPECT_EQ(at, std::size(cases));
}

TEST(LogApi, AnInputThatCannotBeReadIsAnErrorOfItsKindAndPlace) {
    const std::string text_export = "Level,Date and Time,Source,Event ID,Task Category\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        ProblemKind kind;
        ProblemPlace place;  // as numbers
        // Left empty for the text export, whose message is then checked only against
        // problem_text() and for its beginning.
        std::string said;    // what(), as the tool says it
    };
    const Case cases[] = {
        {"empty", "", ProblemKind::kEmpty, {}, "input: empty file"},
        {"a text file", "hello, world\n", ProblemKind::kNotALog, ProblemPlace::at_offset(0),
         "input: offset 0x0: not an event log (.evtx, .evt) nor ANSI event log records: it looks "
         "like a text file"},
        {"a text export", text_export + "Error,1/1/2024 0:00,Disk,11,None\r\n",
         ProblemKind::kTextExport, ProblemPlace::at_offset(0), ""},
    };
    for (const Case& c : cases) {
        const Bytes bytes(c.bytes.begin(), c.bytes.end());
        try {
            // The error has to come from open() itself: no loop is started, and the next line is
            // reached only when nothing was thrown.
            Log::open(std::make_unique<MemorySource>(bytes), "input");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.what;
            EXPECT_EQ(error.input(), "input") << c.what;
            EXPECT_EQ(error.problem().input, "input") << c.what;
            EXPECT_EQ(error.place(), c.place) << c.what;
            // What the exception says and what the tool prints for the same problem come out as
            // one text, so the two cannot drift apart unnoticed.
            EXPECT_EQ(error.what(), problem_text(error.problem())) << c.what;
            if (!c.said.empty()) {
                EXPECT_EQ(error.what(), c.said) << c.what;
            }
            EXPECT_EQ(std::string(error.what()).rfind("input: ", 0), 0u) << error.what();
        }
    }
    try {
        Log::open("/nonexistent/System.evtx");
        ADD_FAILURE() << "a missing file: no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), ProblemKind::kCannotOpen);
        EXPECT_EQ(error.input(), "/nonexistent/System.evtx");
        EXPECT_TRUE(error.place().empty());
        // Only the beginning is compared, because the reason after it comes from the system and
        // differs between platforms.
        EXPECT_EQ(std::string(error.what()).rfind("/nonexistent/System.evtx: cannot read: ", 0), 0u)
            << error.what();
    }
}

// Memory whose reads past `limit` throw, as a caller's own source might.
class ThrowingSource final : public ByteSource {
  public:
    ThrowingSource(Bytes bytes, std::uint64_t limit) : bytes_(std::move(bytes)), limit_(limit) {}
    std::optional<std::uint64_t> size() const override { return bytes_.size(); }
    bool seekable() const override { return true; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // Counts the end of the asked range, so a read that starts before the limit but reaches
        // past it throws as well and gives no bytes.
        if (offset + out.size() > limit_) throw std::runtime_error("the caller's source failed");
        return MemorySource(bytes_).read_at(offset, out);
    }
    // Stays empty: this source fails by throwing, not by leaving a text here.
    const std::string& error() const override { return error_; }

  private:
    Bytes bytes_;
    std::uint64_t limit_;
    std::string error_;
};

// A stream over memory whose function throws once `limit` bytes are given.
std::unique_ptr<StreamSource> throwing_stream(const Bytes& bytes, std::size_t limit) {
    return std::make_unique<StreamSource>(
        [&bytes, limit, at = std::size_t{0}](std::span<std::uint8_t> out,
                                             std::string&) mutable -> std::size_t {
            // Looks at the position before the read, so the call that crosses the limit is still
            // served in full and the one after it throws. ThrowingSource refuses that crossing
            // read.
            if (at >= limit) throw std::logic_error("the caller's stream failed");
            const std::size_t got = std::min(out.size(), bytes.size() - at);
            std::copy_n(bytes.begin() + static_cast<long>(at), got, out.begin());
            at += got;
            return got;
        });
}

TEST(LogApi, AnExceptionOfTheCallersSourceReachesTheCallerOfTheLoop) {
    const Bytes bytes = written_log<EvtxWriter>(mixed_events(12000, 3));
    // 3 * 2^20 = 3145728 bytes. The log has to be longer than this, or the source would never
    // throw and the loop would end normally.
    constexpr std::size_t kLimit = 3 << 20;  // past the first step and stretch
    struct Case {
        const char* what;
        bool stream;
        unsigned jobs;
    };
    const Case cases[] = {
        {"a file", false, 1},
        {"a file read ahead", false, 2},
        {"a stream read ahead", true, 2},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.jobs = c.jobs;
        Log log = c.stream
                      ? Log::open(throwing_stream(bytes, kLimit), "log", options)
                      : Log::open(std::make_unique<ThrowingSource>(bytes, kLimit), "log", options);
        std::size_t events = 0;
        try {
            // The exception may come out of begin() or of a step to the next event; the try block
            // covers both.
            for (const Event& event : log) events += event.decoded() ? 1 : 0;
            ADD_FAILURE() << c.what << ": the loop ended without the exception";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(),
                         c.stream ? "the caller's stream failed" : "the caller's source failed")
                << c.what;
        }
        EXPECT_GT(events, 0u) << c.what;
        // After the failure a new begin() is already at the end, so a caller that loops again
        // neither starts over nor meets the exception twice.
        EXPECT_TRUE(log.begin() == log.end()) << c.what << ": the log ends where the source failed";
        EXPECT_GT(log.counts().read, 0u) << c.what;
    }

    // Without read-ahead a stream is read at the start: its function's
    // exception leaves open().
    EXPECT_THROW(Log::open(throwing_stream(bytes, kLimit), "stream"), std::logic_error);
}

TEST(LogApi, ALogDestroyedMidLoopStopsAndJoinsItsReading) {
    // Far longer than the stretches read ahead.
    const Bytes bytes = written_log<EvtxWriter>(mixed_events(100000, 3));
    struct Case {
        const char* what;
        std::optional<std::size_t> taken;  // events taken before the end; none: no loop
    };
    const Case cases[] = {
        {"before the loop", std::nullopt},
        {"at the first event", 0},
        {"after some events", 10},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.all = true;
        options.jobs = 2;
        // Shared, because the source dies with the Log and the figure is read after that; atomic,
        // because a reading thread updates it while the loop runs.
        const auto furthest = std::make_shared<std::atomic<std::uint64_t>>(0);
        {
            // The inner block ends the Log's life before the checks below, so its destructor has
            // to stop and join a thread that may still be reading.
            Log log = Log::open(std::make_unique<WatchedSource>(bytes, furthest), "log", options);
            if (c.taken) {
                std::vector<std::uint64_t> ids;
                for (const Event& event : log) {
                    // Checked before the event is taken: with 0 the loop leaves at the first event
                    // and ids stays empty, with 10 it leaves at the eleventh.
                    if (ids.size() == *c.taken) break;
                    ids.push_back(event.record_id);
                }
                std::vector<std::uint64_t> first(*c.taken);
                // The written records are numbered from 1, so the events taken have to be 1, 2,
                // ... up to the count, with none skipped.
                std::iota(first.begin(), first.end(), std::uint64_t{1});
                EXPECT_EQ(ids, first) << c.what;
            }
        }
        // The reading stopped a bounded way ahead of the loop.
        EXPECT_GT(furthest->load(), 0u) << c.what;
        // A reader that ran on regardless of the Log's end would come near bytes.size(); half of
        // it leaves room for the stretches read ahead. The check above holds even without a loop,
        // as open() already reads.
        EXPECT_LT(furthest->load(), bytes.size() / 2) << c.what;
    }
}

// Memory that counts the bytes read from it.
class CountingSource final : public ByteSource {
  public:
    explicit CountingSource(const Bytes& bytes, std::uint64_t& read)
        : memory_(bytes), read_(read) {}
    std::optional<std::uint64_t> size() const override { return memory_.size(); }
    bool seekable() const override { return true; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // Counts the bytes given, not those asked for, and counts a part read twice two times.
        // That is why the total can pass the log's size.
        const std::size_t got = memory_.read_at(offset, out);
        read_ += got;
        return got;
    }
    const std::string& error() const override { return memory_.error(); }

  private:
    MemorySource memory_;
    // The test's own variable, which has to outlive the Log. A plain integer is enough because the
    // test reads with one job, in its own thread.
    std::uint64_t& read_;
};

// Read in the caller's thread, each format is read a step at a time, the
// .evt too, whose walk reads its first 2 MiB at every step: by the first
// event only the first steps of a large log have been read.
TEST(LogApi, EveryFormatIsReadInStepsInTheCallersThread) {
    struct Case {
        const char* name;
        Bytes log;
    };
    const Case cases[] = {
        {".evtx", written_log<EvtxWriter>(mixed_events(60000, 3))},
        {".evt", written_log<EvtWriter>(mixed_events(60000, 3))},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.all = true;
        options.jobs = 1;
        std::uint64_t read = 0;
        Log log = Log::open(std::make_unique<CountingSource>(c.log, read), "log", options);
        // Steps by hand instead of a range loop, so that the count can be looked at when the first
        // event is there and the walk then goes on from it.
        Log::iterator at = log.begin();
        ASSERT_NE(at, log.end()) << c.name;
        // The size is checked so that the limit below means something: with over 12 MiB in the
        // log, fewer than 8 MiB read leaves at least a third of it untouched.
        EXPECT_GT(c.log.size(), std::uint64_t{12} << 20) << c.name;
        EXPECT_LT(read, std::uint64_t{8} << 20) << c.name;
        std::uint64_t last = 0;
        // Keeps the last identifier seen. As the records are numbered from 1, ending at 60000
        // shows the walk in steps reached the end of the log.
        for (; at != log.end(); ++at) last = at->record_id;
        EXPECT_EQ(last, 60000u) << c.name;
        EXPECT_GE(read, c.log.size()) << c.name;
    }
}

TEST(LogApi, DecodeAnswersAsTheRunDoesForBothFamiliesAndAliases) {
    std::size_t decoded = 0;
    for (const LogEvent& event : mixed_events(400, 3)) {
        RunOptions options;
        // Events from this one source are decoded under the other family's name, while the rest
        // keep their own, so both ways are compared in one pass.
        if (event.source == "Tessvik") options.aliases = {{"Tessvik", "Halvoren"}};
        // Made anew for each event, so its list holds one line when the run decoded the event and
        // none when it did not.
        Pushed expected;
        logs::Run run(options, expected);
        // The single event still has to be given between begin_input() and end_input(), as in a
        // whole log.
        run.begin_input({});
        run.decode_given(event);
        run.end_input();
        const auto got = decode(event.source, event.event_id, event.strings, event.data, options);
        // Both have to agree on refusing an event too, not just on the text of a decoded one. The
        // access to events[0] below relies on this check.
        ASSERT_EQ(got.has_value(), expected.events.size() == 1) << event.record_number;
        if (!got) continue;
        EXPECT_EQ(std::to_string(event.record_number) + " " + got->family + " " + got->library_text,
                  expected.events[0]);
        ++decoded;
    }
    EXPECT_GT(decoded, 20u);
    // The decoder's own answer, for the record laid out from the same fields.
    const LogEvent event = mixed_events(1, 3)[0];
    Bytes record;
    build_ansi_record(event, event.source, record);
    std::string text;
    zivirozo_decode(
        record.data(), record.size(),
        [](void* out, const char* piece, size_t length) {
            static_cast<std::string*>(out)->append(piece, length);
            return 1;
        },
        &text);
    const auto got = decode(event.source, event.event_id, event.strings, event.data);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->library_text, text);
    // The same identifier, strings and data under another source give nothing, so the source's
    // name takes part in the choice.
    EXPECT_FALSE(decode("Disk", event.event_id, event.strings, event.data));
    EXPECT_EQ(version(), ZIVIROZO_VERSION_STRING);
}

}  // namespace
}  // namespace zivirozo::logs::testing
