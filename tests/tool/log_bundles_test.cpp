// A Log over a bundle: its members' events as one range in the bundle's
// order, each event and problem naming its member, each event with its
// member's channel, the counts over the members and the outcome as a Session
// over the same bundle gives them (the tool's answer), with and without
// reading ahead; destroyed mid-loop, it reads no further into the bundle.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "bundle_packing.h"
#include "logreader/written_logs.h"
#include "logwriter/evt_writer.h"
#include "logwriter/evtx_writer.h"
#include "support/test_sources.h"
#include "zivirozo/logs/bundle.h"
#include "zivirozo/logs/log.h"
#include "zivirozo/logs/session.h"

namespace zivirozo::logs::testing {
namespace {

// "INPUT | MEMBER | RECORD TEXT" of each event a session hands on, and its problems.
class SessionLines final : public SessionObserver {
  public:
    std::vector<std::string> events;
    std::vector<Problem> problems;
    void event(const RunEvent& e) override {
        events.push_back(std::string(e.record.file) + " | " +
                         std::to_string(e.record.event.record_number) + " " + std::string(e.text));
    }
    void problem(const Problem& p) override { problems.push_back(p); }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return false; }
    void input_begins(std::string_view, bool) override {}
    void input_ends(const InputReport&) override {}
};

std::string as_text(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(LogOverABundle, GivesItsMembersEventsProblemsAndCountsAsASessionDoes) {
    const std::string evtx = as_text(written_log<EvtxWriter>(mixed_events(3000, 3)));
    Bytes damaged_evt = written_log<EvtWriter>(mixed_events(500, 8));
    damaged_evt.resize(damaged_evt.size() * 2 / 3);
    const std::string evt = as_text(damaged_evt);
    const std::string whole =
        pack(Packing::kTarGzip, {{"case/System.evtx", evtx}, {"case/Old.evt", evt}});
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> members;  // the members events come from, in order
        Outcome outcome;
    };
    const Case cases[] = {
        // A member that is no log is a problem of the Log, not an exception.
        {"logs.zip",
         pack(Packing::kZip, {{"Old.evt", evt}, {"notes.txt", "hello"}, {"System.evtx", evtx}}),
         {"Old.evt", "System.evtx"},
         Outcome::kNotRead},
        {"logs.tar.gz", whole, {"case/System.evtx", "case/Old.evt"}, Outcome::kDamaged},
        {"System.evtx.gz", pack(Packing::kGzip, {{"", evtx}}), {"System.evtx"}, Outcome::kComplete},
        // Cut in the second member: the first is read whole, the bundle damaged.
        {"cut.tar.gz",
         whole.substr(0, whole.size() * 3 / 4),
         {"case/System.evtx"},
         Outcome::kDamaged},
        // A bundle that gives no member is not read, as the tool says.
        {"short.zip",
         pack(Packing::kZip, {{"System.evtx", evtx}}).substr(0, 20),
         {},
         Outcome::kNotRead},
    };
    for (const Case& c : cases) {
        const Bytes bytes(c.bytes.begin(), c.bytes.end());
        SessionLines expected;
        Session session({}, expected, 1);
        MemorySource memory(bytes);
        session.read_source(c.name, memory);
        ASSERT_FALSE(expected.problems.empty() && expected.events.empty()) << c.name;

        for (const unsigned jobs : {1u, 2u}) {
            RunOptions options;
            options.jobs = jobs;
            Log log = Log::open(std::make_unique<MemorySource>(bytes), c.name, options);
            std::vector<std::string> events;
            std::vector<std::string> members;
            for (const Event& event : log) {
                ASSERT_TRUE(event.decoded()) << c.name;
                EXPECT_EQ(event.input, std::string(c.name) + ":" + event.member) << c.name;
                // Each member's own: an .evtx names its channel, an .evt none.
                EXPECT_EQ(event.channel, event.member.ends_with(".evtx") ? "System" : "")
                    << c.name << " " << event.member;
                events.push_back(event.input + " | " + std::to_string(event.record_id) + " " +
                                 event.decoded()->library_text);
                if (members.empty() || members.back() != event.member)
                    members.push_back(event.member);
            }
            const std::string what = std::string(c.name) + " jobs " + std::to_string(jobs);
            EXPECT_EQ(events, expected.events) << what;
            EXPECT_EQ(log.problems(), expected.problems) << what;
            EXPECT_EQ(members, c.members) << what;
            const Counts& total = session.run().total_counts();
            EXPECT_EQ(log.counts().read, total.read) << what;
            EXPECT_EQ(log.counts().decoded, total.decoded) << what;
            EXPECT_EQ(log.counts().unreadable, total.unreadable) << what;
            EXPECT_EQ(log.counts().not_read, total.not_read) << what;
            EXPECT_EQ(log.counts().bundles_damaged, total.bundles_damaged) << what;
            EXPECT_EQ(log.outcome(), c.outcome) << what;
            EXPECT_EQ(log.outcome(), session.end().outcome) << what;
            EXPECT_EQ(log.format(), LogFormat::kUnknown) << what;
        }
    }
}

TEST(LogOverABundle, NamesTheMemberOfEachProblemAndTheBundleOfItsOwn) {
    const std::string evtx = as_text(written_log<EvtxWriter>(mixed_events(3000, 3)));
    Bytes damaged_evt = written_log<EvtWriter>(mixed_events(500, 8));
    damaged_evt.resize(damaged_evt.size() * 2 / 3);
    const std::string whole =
        pack(Packing::kTarGzip,
             {{"System.evtx", evtx}, {"notes.txt", "hello"}, {"Old.evt", as_text(damaged_evt)}});
    const std::string cut = whole.substr(0, whole.size() - 200);
    const Bytes bytes(cut.begin(), cut.end());
    Log log = Log::open(std::make_unique<MemorySource>(bytes), "case.tar.gz");
    std::size_t events = 0;
    for (const Event& event : log) events += event.decoded() ? 1 : 0;
    EXPECT_GT(events, 0u);
    // The member that is no log, the damage inside the .evt and the bundle
    // cut short, each with whose it is.
    bool no_log = false, damage = false, bundle_cut = false;
    for (const Problem& problem : log.problems()) {
        if (problem.kind == ProblemKind::kNotALog) {
            no_log = true;
            EXPECT_EQ(problem.member, "notes.txt");
            EXPECT_EQ(problem.input, "case.tar.gz:notes.txt");
        } else if (problem.kind == ProblemKind::kDamagedBundle) {
            bundle_cut = true;
            EXPECT_TRUE(problem.member.empty());
            EXPECT_EQ(problem.input.rfind("case.tar.gz", 0), 0u) << problem.input;
        } else if (problem.effect() == ProblemEffect::kDamaged) {
            damage = true;
            EXPECT_EQ(problem.member, "Old.evt") << problem_text(problem);
            EXPECT_FALSE(problem.place.empty()) << problem_text(problem);
        }
    }
    EXPECT_TRUE(no_log && damage && bundle_cut) << no_log << damage << bundle_cut;
}

TEST(LogOverABundle, DestroyedMidLoopReadsNoFurtherIntoTheBundle) {
    const std::string evtx = as_text(written_log<EvtxWriter>(mixed_events(12000, 3)));
    const std::string tar =
        pack(Packing::kTar, {{"a.evtx", evtx}, {"b.evtx", evtx}, {"c.evtx", evtx}});
    const Bytes bytes(tar.begin(), tar.end());
    RunOptions options;
    options.all = true;
    options.jobs = 2;
    const auto furthest = std::make_shared<std::atomic<std::uint64_t>>(0);
    {
        Log log = Log::open(std::make_unique<WatchedSource>(bytes, furthest), "logs.tar", options);
        std::size_t taken = 0;
        for (const Event& event : log) {
            EXPECT_EQ(event.member, "a.evtx");
            if (++taken == 10) break;
        }
        EXPECT_EQ(taken, 10u);
    }
    // The first member's stretches ahead at most: the members after it are
    // neither read nor passed over.
    EXPECT_GT(furthest->load(), 0u);
    EXPECT_LT(furthest->load(), bytes.size() / 3);
}

}  // namespace
}  // namespace zivirozo::logs::testing
