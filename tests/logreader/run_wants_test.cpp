// What a run asks the readers for, record by record: a record it will only
// count needs neither its source nor its details; a record it shows by its
// header line alone needs its details checked but not their text, unless a
// filter looks at its computer; a record's channel only when asked for.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/collecting_observer.h"
#include "zivirozo/logs/run.h"

namespace zivirozo::logs {
namespace {

TEST(RunWants, TheSourceAndTheDetailsOnlyOfRecordsItShows) {
    constexpr std::uint32_t kControllerError = 0xC004000B, kOther = 0x40001B58;
    const struct {
        bool all, undecoded_details;
        const char* computer_filter;
        std::uint32_t event_id;
        bool source, details, text;
    } kCases[] = {
        {false, true, "", kControllerError, true, true, true},
        {false, true, "", kOther, false, false, true},
        {false, false, "", kControllerError, true, true, true},
        {true, true, "", kOther, true, true, true},
        {true, false, "", kOther, true, true, false},
        {true, false, "SRV-*", kOther, true, true, true},
        {true, false, "", kControllerError, true, true, true},
    };
    for (const auto& row : kCases) {
        RunOptions options;
        options.all = row.all;
        options.undecoded_details = row.undecoded_details;
        options.filters.computer = row.computer_filter;
        testing::QuietObserver quiet;
        logs::Run run(options, quiet);
        LogEvent event;
        event.event_id = row.event_id;
        const RecordSink& sink = run.sink();
        SCOPED_TRACE(::testing::Message()
                     << "all " << row.all << ", undecoded details " << row.undecoded_details
                     << ", computer filter '" << row.computer_filter << "', event " << std::hex
                     << row.event_id);
        EXPECT_EQ(sink.wants_source(event), row.source);
        EXPECT_EQ(sink.wants_details(event), row.details);
        if (row.details) {
            EXPECT_EQ(sink.wants_details_text(event), row.text);
        }
    }
}

TEST(RunWants, TheChannelOnlyWhenTheOptionsAskForIt) {
    LogEvent event;
    event.event_id = 0xC004000B;
    for (const bool channels : {false, true}) {
        RunOptions options;
        options.channels = channels;
        testing::QuietObserver quiet;
        logs::Run run(options, quiet);
        EXPECT_EQ(run.sink().wants_channel(event), channels) << channels;
        EXPECT_EQ(run.sink().channel_out(event) != nullptr, channels) << channels;
    }
}

}  // namespace
}  // namespace zivirozo::logs
