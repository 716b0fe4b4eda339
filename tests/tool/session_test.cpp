// One session over a table of inputs, as every front reads them: the report
// lines of each input and of all, the problems with their kind and place as
// numbers, the outcome and its exit code.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bundle_packing.h"
#include "logwriter/event_mix.h"
#include "tool_fixture.h"
#include "zivirozo/logs/session.h"

namespace zivirozo::logs::testing {
namespace {

// What a session reported, a line for each input's counts and each problem.
class Recorded final : public SessionObserver {
  public:
    std::vector<std::string> lines;
    std::vector<Problem> problems;

    void event(const RunEvent&) override {}
    void problem(const Problem& problem) override {
        problems.push_back(problem);
        lines.push_back("problem " + problem_text(problem));
    }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return false; }
    void input_begins(std::string_view, bool) override {}
    void input_ends(const InputReport& report) override {
        if (report.counts_line)
            lines.push_back("counts " + std::string(report.name) + ": " + *report.counts_line);
    }
};

// A problem as the table states it: its kind, input, member and numbers.
struct Expected {
    ProblemKind kind;
    std::string input;
    std::string member;
    std::optional<std::uint64_t> chunk;
    std::optional<std::uint64_t> record;
    std::optional<std::uint64_t> offset;
};

class SessionTest : public ToolTest {
  protected:
    void SetUp() override {
        ToolTest::SetUp();
        EventMix mix(3);
        std::vector<LogEvent> events;
        for (int i = 0; i < 2000; ++i) events.push_back(mix.next());
        log_ = read_file(write_log("log.evtx", LogKind::kEvtx, events).path);
        ASSERT_GT(log_.size(), 0x31000u);
        // Cut inside its second chunk; its second chunk without its signature.
        write_file(path("cut.evtx"), log_.substr(0, 0x11000 + 0x800));
        std::string dirty = log_;
        dirty.replace(0x11000, 8, 8, '\0');
        write_file(path("dirty.evtx"), dirty);
        write_file(path("empty.evtx"), "");
        write_file(path("foreign.txt"), "not a log at all, only words\n");
        write_file(path("export.csv"),
                   "Level,Date and Time,Source,Event ID,Task Category\r\n"
                   "Error,1/2/2024 3:04:05 AM,disk,11,None\r\n");
        write_file(path("empty.zip"), pack(Packing::kZip, {}));
        // A gzip file cut inside its header gives no member.
        write_file(path("cut.gz"), pack(Packing::kGzip, {{"", log_}}).substr(0, 12));
        const std::string inner = pack(Packing::kTar, {{"log.evtx", log_}});
        write_file(path("nested.tgz"), pack(Packing::kTarGzip, {{"inner.tar", inner}}));
        const std::string tar = pack(Packing::kTar, {{"a.evtx", log_}, {"b.evtx", log_}});
        write_file(path("cut.tar"), tar.substr(0, 512 + 0x21000));
    }

    std::string log_;
};

TEST_F(SessionTest, ReportsEachInputAndTheEndAsEveryFrontShowsThem) {
    struct Case {
        std::vector<std::string> inputs;
        bool filtered;  // an adapter filter that no event passes
        std::vector<Expected> problems;
        std::vector<std::string> counted;  // the inputs with a counts line, in order
        std::string end_name;
        // How the closing counts line ends; empty: there is none.
        std::string end_line_ends;
        std::optional<std::string> all_left_out;
        Outcome outcome;
        int exit_code;
    };
    const auto at = [&](const std::string& name) { return path(name); };
    const std::vector<Case> cases = {
        {{"log.evtx"}, false, {}, {}, at("log.evtx"), " 0 unreadable", {}, Outcome::kComplete, 0},
        {{"cut.evtx"},
         false,
         {{ProblemKind::kTruncated, at("cut.evtx"), "", 1, {}, 0x11000}},
         {},
         at("cut.evtx"),
         " 1 unreadable",
         {},
         Outcome::kDamaged,
         3},
        {{"dirty.evtx"},
         false,
         {{ProblemKind::kDamagedChunk, at("dirty.evtx"), "", 1, {}, 0x11000}},
         {},
         at("dirty.evtx"),
         " 1 unreadable",
         {},
         Outcome::kDamaged,
         3},
        // An input not read at all has no counts line of its own.
        {{"empty.evtx"},
         false,
         {{ProblemKind::kEmpty, at("empty.evtx"), "", {}, {}, {}}},
         {},
         at("empty.evtx"),
         "",
         {},
         Outcome::kNotRead,
         1},
        {{"foreign.txt"},
         false,
         {{ProblemKind::kNotALog, at("foreign.txt"), "", {}, {}, 0}},
         {},
         at("foreign.txt"),
         "",
         {},
         Outcome::kNotRead,
         1},
        {{"export.csv"},
         false,
         {{ProblemKind::kTextExport, at("export.csv"), "", {}, {}, 0}},
         {},
         at("export.csv"),
         "",
         {},
         Outcome::kNotRead,
         1},
        {{"missing.evtx"},
         false,
         {{ProblemKind::kCannotOpen, at("missing.evtx"), "", {}, {}, {}}},
         {},
         at("missing.evtx"),
         "",
         {},
         Outcome::kNotRead,
         1},
        // A bundle that gave no member was not read; its members are inputs.
        {{"empty.zip"},
         false,
         {{ProblemKind::kBundleNotRead, at("empty.zip"), "", {}, {}, {}}},
         {},
         "all inputs",
         ", 1 input not read",
         {},
         Outcome::kNotRead,
         1},
        {{"nested.tgz"},
         false,
         {},
         {at("nested.tgz") + ":inner.tar:log.evtx"},
         "all inputs",
         " 0 unreadable",
         {},
         Outcome::kComplete,
         0},
        // Cut inside its first member: that member is read up to the cut,
        // and the bundle is damaged; the damage is no place inside a log.
        {{"cut.tar"},
         false,
         {{ProblemKind::kReadError, at("cut.tar") + ":a.evtx", "a.evtx", {}, {}, 0x21000},
          {ProblemKind::kTruncated, at("cut.tar") + ":a.evtx", "a.evtx", {}, {}, {}},
          {ProblemKind::kDamagedBundle, at("cut.tar"), "", {}, {}, {}}},
         {at("cut.tar") + ":a.evtx"},
         "all inputs",
         " 2 unreadable",
         {},
         Outcome::kDamaged,
         3},
        // The same log twice: its events once, the second time duplicates.
        {{"log.evtx", "log.evtx"},
         false,
         {},
         {at("log.evtx"), at("log.evtx")},
         "all inputs",
         " duplicates skipped",
         {},
         Outcome::kComplete,
         0},
        {{"log.evtx"},
         true,
         {},
         {},
         at("log.evtx"),
         " decoded left out by the filters",
         "the filters left out all",
         Outcome::kComplete,
         0},
        // The worst outcome wins, whatever the order.
        {{"missing.evtx", "dirty.evtx", "log.evtx"},
         false,
         {{ProblemKind::kCannotOpen, at("missing.evtx"), "", {}, {}, {}},
          {ProblemKind::kDamagedChunk, at("dirty.evtx"), "", 1, {}, 0x11000}},
         {at("dirty.evtx"), at("log.evtx")},
         "all inputs",
         ", 1 input not read",
         {},
         Outcome::kNotRead,
         1},
    };
    for (const Case& test : cases) {
        std::string label;
        for (const std::string& input : test.inputs) label += input + " ";
        RunOptions options;
        if (test.filtered) options.filters.adapter = "no such adapter";
        Recorded recorded;
        Session session(options, recorded, test.inputs.size());
        for (const std::string& input : test.inputs) session.read_path(path(input));
        const SessionEnd end = session.end();

        std::vector<Expected> problems;
        for (const Problem& problem : recorded.problems) {
            if (problem.kind == ProblemKind::kNote) continue;
            const ProblemPlace& place = problem.place;
            problems.push_back({problem.kind, problem.input, problem.member, place.chunk,
                                place.record, place.offset ? place.offset : place.chunk_offset});
        }
        ASSERT_EQ(problems.size(), test.problems.size())
            << label << ::testing::PrintToString(recorded.lines);
        for (std::size_t i = 0; i < problems.size(); ++i) {
            const Expected& got = problems[i];
            const Expected& want = test.problems[i];
            EXPECT_EQ(problem_kind_name(got.kind), problem_kind_name(want.kind)) << label << i;
            EXPECT_EQ(got.input, want.input) << label << i;
            EXPECT_EQ(got.member, want.member) << label << i;
            EXPECT_EQ(got.chunk, want.chunk) << label << i;
            EXPECT_EQ(got.record, want.record) << label << i;
            EXPECT_EQ(got.offset, want.offset) << label << i;
        }
        std::vector<std::string> counted;
        for (const std::string& line : recorded.lines)
            if (line.starts_with("counts "))
                counted.push_back(line.substr(7, line.find(": ", 7) - 7));
        EXPECT_EQ(counted, test.counted) << label;
        EXPECT_EQ(end.name, test.end_name) << label;
        EXPECT_EQ(end.summary_name, test.end_name == "all inputs" ? "(all inputs)" : test.end_name)
            << label;
        if (test.end_line_ends.empty()) {
            EXPECT_FALSE(end.counts_line) << label << *end.counts_line;
        } else {
            ASSERT_TRUE(end.counts_line) << label;
            EXPECT_NE(end.counts_line->find(test.end_line_ends), std::string::npos)
                << label << *end.counts_line;
        }
        EXPECT_EQ(end.all_left_out.has_value(), test.all_left_out.has_value()) << label;
        if (end.all_left_out && test.all_left_out) {
            EXPECT_TRUE(end.all_left_out->starts_with(*test.all_left_out)) << label;
        }
        EXPECT_EQ(outcome_name(end.outcome), outcome_name(test.outcome)) << label;
        EXPECT_EQ(end.exit_code, test.exit_code) << label;
    }
}

// The places as numbers print as the tool has always printed them.
TEST(ProblemPlace, PrintsAsTheToolPrintsIt) {
    struct Case {
        ProblemPlace place;
        std::string text;
    };
    ProblemPlace in_record = ProblemPlace::in_chunk(2, 0x21000);
    in_record.record = 17;
    in_record.offset = 0x21200;
    const Case cases[] = {
        {ProblemPlace::in_chunk(2, 0x21000), "chunk 2 at offset 0x21000"},
        {in_record, "chunk 2 at offset 0x21000, record 17 at offset 0x21200"},
        {ProblemPlace::record_at(132, 0x7490), "record 132 at offset 0x7490"},
        {ProblemPlace::records(132, 2000), "records 132 to 2000"},
        {ProblemPlace::records(5, 5), "record 5"},
        {ProblemPlace::at_offset(0), "offset 0x0"},
        {ProblemPlace::named(PlacePart::kFileHeader), "file header"},
        {ProblemPlace::named(PlacePart::kEndOfFileRecord), "end-of-file record"},
        {ProblemPlace::at_line(3, 1), "line 3, column 1"},
        {ProblemPlace::event_at_line(40), "event at line 40"},
        {ProblemPlace::named(PlacePart::kStandardInput), "standard input"},
        {{}, ""},
    };
    for (const Case& test : cases) EXPECT_EQ(place_text(test.place), test.text);
    EXPECT_EQ(problem_text({ProblemKind::kEmpty, "a.evtx", {}, {}, "empty file"}),
              "a.evtx: empty file");
    EXPECT_EQ(problem_text({ProblemKind::kDamagedChunk,
                            "a.evtx",
                            {},
                            ProblemPlace::in_chunk(1, 0x11000),
                            "no chunk signature"}),
              "a.evtx: chunk 1 at offset 0x11000: no chunk signature");
}

// Every kind has a name of its own, that names it back, and an effect.
TEST(ProblemKind, NamesEveryKindOnce) {
    std::vector<std::string_view> names;
    for (int value = 0; value <= static_cast<int>(ProblemKind::kNote); ++value) {
        const auto kind = static_cast<ProblemKind>(value);
        const std::string_view name = problem_kind_name(kind);
        ProblemKind named = ProblemKind::kNote;
        ASSERT_TRUE(problem_kind_named(name, named)) << name;
        EXPECT_EQ(named, kind) << name;
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
        names.push_back(name);
    }
    EXPECT_EQ(problem_effect(ProblemKind::kBundleNotRead), ProblemEffect::kNotRead);
    EXPECT_EQ(problem_effect(ProblemKind::kDamagedBundle), ProblemEffect::kDamaged);
    EXPECT_EQ(problem_effect(ProblemKind::kNote), ProblemEffect::kNote);
    ProblemKind unused = ProblemKind::kNote;
    EXPECT_FALSE(problem_kind_named("unreadable", unused));
}

}  // namespace
}  // namespace zivirozo::logs::testing
