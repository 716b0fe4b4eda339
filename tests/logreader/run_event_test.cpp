// What a Run tells of each event's adapter: a pointer that can be followed
// whatever the options, and whether the run named the adapter, so that "not
// named" is never taken for "names no adapter".
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "evtx_fixture.h"
#include "logs/driver_packet.h"
#include "support/collecting_observer.h"
#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/run.h"

namespace zivirozo::logs {
namespace {

// What the run said of each event's adapter, as the observer found it.
struct SeenAdapter {
    bool decoded;
    bool named;
    std::optional<std::string> adapter;
    std::optional<std::string> names;  // adapter_name() of the event
};

class AdapterObserver final : public testing::QuietObserver {
  public:
    std::vector<SeenAdapter> seen;
    void event(const RunEvent& e) override {
        seen.push_back({e.decoded, e.adapter_named, *e.adapter, adapter_name(e.record.event)});
    }
};

// A controller error of the Halvoren driver, naming `strings` as its adapter.
LogEvent controller_error(std::vector<std::string> strings) {
    LogEvent event;
    event.event_id = 0xC004000B;
    event.source = "Halvoren";
    event.computer = "SRV-STOR01";
    event.strings = std::move(strings);
    event.data.assign(kPacketSize, 0);
    return event;
}

TEST(RunEventAdapter, CanBeFollowedWhateverTheOptionsAndSaysWhetherItWasNamed) {
    struct Case {
        const char* name;
        RunOptions options;
        bool named;
    };
    RunOptions by_default;
    by_default.all = true;
    RunOptions adapters = by_default;
    adapters.adapters = true;
    RunOptions summary = by_default;
    summary.summary = true;
    RunOptions adapter_filter;
    adapter_filter.filters.adapter = "*";
    const Case cases[] = {
        {"default options", by_default, false},
        {"adapters", adapters, true},
        {"a summary", summary, true},
        {"an adapter filter", adapter_filter, true},
    };
    const std::vector<std::uint8_t> log = testing::written_log(400, 3).bytes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterObserver observer;
        logs::Run run(c.options, observer);
        ASSERT_TRUE(run.decode_given(controller_error({"\\Device\\RaidPort0"})));
        ASSERT_TRUE(run.decode_given(controller_error({})));
        MemorySource source(log);
        run.read_input("log", source);
        ASSERT_GT(observer.seen.size(), 2u);
        const SeenAdapter& naming = observer.seen[0];
        const SeenAdapter& naming_none = observer.seen[1];
        ASSERT_EQ(naming.names, "\\Device\\RaidPort0");
        ASSERT_EQ(naming_none.names, std::nullopt);
        std::size_t decoded = 0, undecoded = 0;
        for (const SeenAdapter& seen : observer.seen) {
            if (!seen.decoded) {
                ++undecoded;
                EXPECT_FALSE(seen.named);
                EXPECT_EQ(seen.adapter, std::nullopt);
                continue;
            }
            ++decoded;
            EXPECT_EQ(seen.named, c.named);
            EXPECT_EQ(seen.adapter, c.named ? seen.names : std::nullopt);
        }
        EXPECT_GT(decoded, 2u) << "the log's decoded events are looked at too";
        EXPECT_EQ(undecoded > 0, c.options.all);
    }
}

}  // namespace
}  // namespace zivirozo::logs
