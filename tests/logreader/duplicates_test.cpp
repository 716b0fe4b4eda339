// The index of events already read: an event is a duplicate of one read
// before when every part of its key is the same, across inputs and however
// many events the index holds.
#include <gtest/gtest.h>

#include <string>

#include "zivirozo/logs/duplicates.h"

namespace zivirozo::logs {
namespace {

LogEvent event_number(std::uint64_t number) {
    LogEvent event;
    event.record_number = number;
    event.time_generated = 1700000000 + static_cast<std::int64_t>(number / 3);
    event.time_written = event.time_generated + 1;
    event.event_id = 0xC004000B;
    event.source = "Halvoren";
    event.computer = "SRV-STOR01";
    event.data = {static_cast<std::uint8_t>(number), 0x40};
    return event;
}

TEST(DuplicateIndex, TellsTheInputAnEventWasFirstSeenInAcrossGrowth) {
    // Enough events for the index to grow several times over.
    constexpr std::uint64_t kEvents = 20000;
    DuplicateIndex index;
    index.begin_input("first.evtx");
    for (std::uint64_t n = 0; n < kEvents; ++n)
        ASSERT_EQ(index.seen_before(event_number(n)), std::nullopt) << n;
    index.begin_input("second.evtx");
    for (std::uint64_t n = kEvents / 2; n < kEvents + kEvents / 2; ++n) {
        const auto first = index.seen_before(event_number(n));
        ASSERT_EQ(first, n < kEvents ? std::optional<std::uint32_t>(0) : std::nullopt) << n;
    }
    for (std::uint64_t n = kEvents; n < kEvents + kEvents / 2; n += 97)
        EXPECT_EQ(index.seen_before(event_number(n)), std::optional<std::uint32_t>(1)) << n;
    EXPECT_EQ(index.size(), kEvents + kEvents / 2);
    EXPECT_EQ(index.input_name(1), "second.evtx");
}

TEST(DuplicateIndex, AnEventThatDiffersInAnyPartIsNew) {
    const LogEvent base = event_number(5);
    const auto changes = {
        +[](LogEvent& e) { e.record_number += 1; },
        +[](LogEvent& e) { e.record_number += std::uint64_t{1} << 32; },  // an .evt copy's low word
        +[](LogEvent& e) { e.time_generated += 1; },
        +[](LogEvent& e) { e.time_written += 1; },
        +[](LogEvent& e) { e.event_id ^= 1; },
        +[](LogEvent& e) { e.source = "Tessvik"; },
        +[](LogEvent& e) { e.computer = "SRV-STOR02"; },
        +[](LogEvent& e) { e.data.push_back(0); },
        +[](LogEvent& e) { e.strings = {"not part of the key"}; },
    };
    int change = 0;
    for (const auto apply : changes) {
        DuplicateIndex index;
        ASSERT_EQ(index.seen_before(base), std::nullopt);
        LogEvent other = base;
        apply(other);
        // The high word of the number and the strings are not part of it.
        const bool same = change == 1 || change == 8;
        EXPECT_EQ(index.seen_before(other).has_value(), same) << "change " << change;
        EXPECT_EQ(index.seen_before(base), std::optional<std::uint32_t>(0)) << "change " << change;
        ++change;
    }
}

}  // namespace
}  // namespace zivirozo::logs
