// The renderers allocate nothing per event once their line buffers have
// grown to the longest line: every event of a log goes through them with
// --all, as JSON Lines or as text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "support/allocation_counter.h"
#include "zivirozo/logs/render.h"

namespace zivirozo::logs {
namespace {

using testing::AllocationCount;
using testing::count_one_allocation_of_each_kind;
using testing::ProbeCounts;

class CountingSink final : public TextSink {
  public:
    void write(std::string_view text) override { bytes += text.size(); }
    std::size_t bytes = 0;
};

// Every member longer than a string keeps in place, and a kind that takes in
// its code from the line below.
LogEvent adapter_event() {
    LogEvent event;
    event.record_number = 4242;
    event.time_generated = 1709280553;
    event.time_written = 1709280554;
    event.event_id = 0xC004000B;
    event.source = "HalvorenMiniportDriver";
    event.computer = "STORAGE-SERVER-FRONT-01.example.test";
    event.strings = {"\\Device\\RaidPort0 \"quoted\" caf\xc3\xa9"};
    event.data.assign(120, 0x5A);
    return event;
}

constexpr std::string_view kText =
    "Adapter:   \\Device\\RaidPort0\r\n\r\n----->Asynchronous Event:\r\n"
    "      Event Code 0006, Bus Rescan Needed\r\n";

TEST(RenderAllocations, EventsRenderWithoutAllocatingOnceWarm) {
    // The count sees both kinds of allocation, so a zero below means something.
    {
        const ProbeCounts probe = count_one_allocation_of_each_kind();
        ASSERT_EQ(probe.operator_new_calls, 1u);
        ASSERT_EQ(probe.c_library_calls, 1u);
    }

    const LogEvent event = adapter_event();
    const std::optional<std::string> run_named =
        std::string("\\Device\\RaidPort0 named by the run");
    const RecordView named{
        "C:\\Logs\\System-archive-2024-03.evtx", event, false, {}, "Halvoren", &run_named};
    const RecordView unnamed{
        "C:\\Logs\\System-archive-2024-03.evtx", event, true, "Halvoren", {}, nullptr};
    for (const bool exact : {false, true}) {
        // The lines are the event's: the coded kind and both adapters' names.
        StringSink shown;
        const auto shown_by = make_renderer(OutputFormat::kJson, exact, shown);
        shown_by->decoded(named, kText);
        shown_by->decoded(unnamed, kText);
        EXPECT_NE(shown.text().find("\"kind\":\"Asynchronous Event: 0006, Bus Rescan Needed\""),
                  std::string::npos)
            << shown.text();
        EXPECT_NE(shown.text().find("named by the run"), std::string::npos);
        EXPECT_NE(shown.text().find("\"adapter\":\"\\\\Device\\\\RaidPort0 \\\"quoted\\\" caf"),
                  std::string::npos);

        // The text's header line, with the alias's family and the flag.
        StringSink text;
        make_renderer(OutputFormat::kText, exact, text)->decoded(unnamed, kText);
        EXPECT_EQ(text.text().substr(0, text.text().find(exact ? '\r' : '\n')),
                  "Record 4242, 2024-03-01 08:09:13 UTC, HalvorenMiniportDriver (as Halvoren), "
                  "event 11 (0xC004000B), recovered");

        for (const OutputFormat format : {OutputFormat::kJson, OutputFormat::kText}) {
            const char* what = format == OutputFormat::kJson ? "JSON" : "text";
            CountingSink sink;
            const auto renderer = make_renderer(format, exact, sink);
            renderer->decoded(named, kText);
            renderer->decoded(unnamed, kText);
            renderer->not_decoded(named);
            const std::size_t warm = sink.bytes;
            std::size_t new_calls = 0, c_calls = 0;
            {
                const AllocationCount count;
                for (int i = 0; i < 100; ++i) {
                    renderer->decoded(named, kText);
                    renderer->decoded(unnamed, kText);
                    renderer->not_decoded(unnamed);
                    renderer->not_decoded(named);
                }
                new_calls = count.operator_new_calls();
                c_calls = count.c_library_calls();
            }
            EXPECT_EQ(new_calls, 0u) << what << (exact ? ", --crlf" : ", UTF-8");
            EXPECT_EQ(c_calls, 0u) << what << (exact ? ", --crlf" : ", UTF-8");
            EXPECT_GT(sink.bytes, warm * 100);
        }
    }
}

}  // namespace
}  // namespace zivirozo::logs
