// The compile-time checks that stand beside every code and route table: each
// must reject the fault it names, or a table with that fault would compile.
#include <gtest/gtest.h>

#include "common/code_text.h"
#include "common/event_routes.h"

namespace zivirozo::testing {
namespace {

void handler(const Report&, const EventFields&) {}

TEST(TableChecks, RejectAValueTwiceInACodeTable) {
    constexpr CodeText kDistinct[] = {{1, "one"}, {2, "two"}, {3, "three"}};
    constexpr CodeText kTwice[] = {{1, "one"}, {2, "two"}, {1, "one again"}};
    EXPECT_TRUE(values_unique(kDistinct));
    EXPECT_FALSE(values_unique(kTwice));
}

TEST(TableChecks, RejectAFlagLineOfNoBitSeveralBitsOrABitTwice) {
    constexpr FlagLine kGood[] = {{0x1, "a"}, {0x2, "b"}, {0x80, "c"}};
    constexpr FlagLine kTwice[] = {{0x1, "a"}, {0x1, "b"}};
    constexpr FlagLine kTwoBits[] = {{0x3, "a"}};
    constexpr FlagLine kNoBit[] = {{0x0, "a"}};
    EXPECT_TRUE(bits_single_and_unique(kGood));
    EXPECT_FALSE(bits_single_and_unique(kTwice));
    EXPECT_FALSE(bits_single_and_unique(kTwoBits));
    EXPECT_FALSE(bits_single_and_unique(kNoBit));
}

TEST(TableChecks, RejectARouteThatTheRoutesBeforeItHide) {
    struct Case {
        const char* name;
        std::initializer_list<EventRoute> routes;
        bool reachable;
    };
    const Case cases[] = {
        {"disjoint codes and ranges",
         {route(1, handler), route(2, 9, handler), notice(10, "x")},
         true},
        {"a code before the range that holds it", {route(5, handler), route(1, 9, handler)}, true},
        {"a code inside an earlier range", {route(1, 9, handler), route(5, handler)}, false},
        {"a range covered by two earlier ones",
         {route(1, 4, handler), route(5, 9, handler), route(2, 8, handler)},
         false},
        {"a range with one code left over",
         {route(1, 4, handler), route(6, 9, handler), route(2, 8, handler)},
         true},
        {"the same notice twice", {notice(7, "a"), notice(7, "b")}, false},
        {"a range backwards", {route(9, 1, handler)}, false},
        {"the last code", {route(0xFFFF, handler), route(0xFFF0, 0xFFFF, handler)}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(routes_reachable(std::span<const EventRoute>(c.routes.begin(), c.routes.size())),
                  c.reachable)
            << c.name;
}

}  // namespace
}  // namespace zivirozo::testing
