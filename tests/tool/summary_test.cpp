// --summary over a generated log: the counts per adapter, family and kind of
// event, found here by decoding the writer's events one by one through the
// library.
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <tuple>
#include <utility>

#include "logwriter/event_mix.h"
#include "tool_fixture.h"
#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/filters.h"
#include "zivirozo/logs/render.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs::testing {
namespace {

using Key =
    std::tuple<std::optional<std::string>, std::string, std::string>;  // adapter, family, kind

struct Seen {
    std::uint64_t count = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool operator==(const Seen&) const = default;
};

using Tallies = std::map<Key, Seen>;

// Tessvik's first lines that many codes share, and where below them the code
// and its meaning are.
const std::pair<std::string, std::regex> kCodedKinds[] = {
    {"Asynchronous Event", std::regex(R"( +Event Code ([0-9A-F]{4}), (.*))")},
    {"IOC Error", std::regex(R"( +IOC Status: +([0-9A-F]{4}), (.*))")},
    {"Error Reply from Command Buffer Post", std::regex(R"( +IOC Status ([0-9A-F]{4}), (.*))")},
    {"Doorbell Command Error",
     std::regex(R"( +Command: [0-9A-F]{8}, Code: ([0-9A-F]{4})\n +(.*))")},
};

// First lines two or more event codes write alike, which the event code
// joins, and those whose end is one event's own (a count, registers).
const std::regex kSharedLines(R"(IOC Error|Unknown Event Code)");
const std::regex kOwnEnds(R"((Event Buffer Overflow|RISC detected parity error), .*)");

// The line that names what happened: the first after the adapter's, without
// the arrow before it and the colon, comma or full stop after it, and without
// what one event alone holds; for the lines that many codes share, the code
// and its meaning from below.
std::string kind_of(const std::string& text, std::uint32_t event_word) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.starts_with("Adapter:   ")) continue;
        if (line.starts_with("----->")) line.erase(0, 6);
        while (!line.empty() && (line.back() == ':' || line.back() == '.' || line.back() == ',' ||
                                 line.back() == ' '))
            line.pop_back();
        line = std::regex_replace(line, kOwnEnds, "$1");
        if (std::regex_match(line, kSharedLines)) {
            char code[6];
            std::snprintf(code, sizeof code, " %04X", event_word >> 16);
            line += code;
        }
        std::string below((std::istreambuf_iterator<char>(lines)), {});
        std::erase(below, '\r');
        std::smatch code;
        for (const auto& [kind, where] : kCodedKinds)
            if ((line == kind || line.starts_with(kind + " ")) &&
                std::regex_search(below, code, where, std::regex_constants::match_continuous))
                line += ": " + code[1].str() + ", " + code[2].str();
        return cp1252_to_utf8(line);
    }
    return {};
}

Tallies expected_tallies(const std::vector<LogEvent>& events, const std::string& family_only = {},
                         std::uint32_t since = 0) {
    Tallies tallies;
    for (const LogEvent& event : events) {
        const std::string text = library_text(event);
        if (text.empty() || event.time_generated < since) continue;
        const std::string family = event.source == "Halvoren" ? "Halvoren" : "Tessvik";
        if (!family_only.empty() && family != family_only) continue;
        std::optional<std::string> adapter;
        if (event.strings.size() == 1) adapter = event.strings[0];
        Seen& seen = tallies[{adapter, family, kind_of(text, *event_word(event))}];
        const auto time = static_cast<std::uint32_t>(event.time_generated);
        seen.first = seen.count == 0 ? time : std::min(seen.first, time);
        seen.last = seen.count == 0 ? time : std::max(seen.last, time);
        ++seen.count;
    }
    return tallies;
}

struct Row {
    Key key;
    Seen seen;
    std::string summary_of;
    std::string scope;
    std::string computer;
};

std::vector<Row> json_rows(const std::string& out) {
    std::vector<Row> rows;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const auto object = nlohmann::json::parse(line);
        std::optional<std::string> adapter;
        if (!object["adapter"].is_null()) adapter = object["adapter"];
        const auto time = [&](const char* name) {
            return static_cast<std::uint32_t>(*parse_iso_time(object[name].get<std::string>()));
        };
        rows.push_back({{adapter, object["family"], object["event"]},
                        {object["count"], time("first_seen"), time("last_seen")},
                        object["summary_of"],
                        object["scope"],
                        object["computer"]});
    }
    return rows;
}

Tallies tallies_of(const std::vector<Row>& rows, const std::string& summary_of,
                   const std::string& computer = "SRV-STOR01") {
    Tallies tallies;
    for (const Row& row : rows)
        if (row.summary_of == summary_of && row.computer == computer) tallies[row.key] = row.seen;
    return tallies;
}

// The same events as other records: numbered after them, an hour later.
std::vector<LogEvent> later_copy(std::vector<LogEvent> events) {
    for (LogEvent& event : events) {
        event.record_number += static_cast<std::uint32_t>(events.size());
        event.time_generated += 3600;
        event.time_written += 3600;
    }
    return events;
}

using SummaryTest = ToolTest;

TEST_F(SummaryTest, CountsEachKindOfEventPerAdapterAsTheLibraryDecodesIt) {
    EventMix mix(5);
    std::vector<LogEvent> events;
    for (int i = 0; i < 3000; ++i) events.push_back(mix.next());
    const WrittenLog log = write_log("mix.evt", LogKind::kEvt, events);
    const Tallies expected = expected_tallies(events);
    ASSERT_GT(expected.size(), 20u);

    const ToolRun json = run({"--summary", "--format", "json", log.path});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    const std::vector<Row> rows = json_rows(json.out);
    EXPECT_EQ(tallies_of(rows, log.path), expected);
    EXPECT_EQ(rows.size(), expected.size());
    // By adapter, then family, then the most frequent first.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto& [adapter, family, kind] = rows[i].key;
        const auto& [last_adapter, last_family, last_kind] = rows[i - 1].key;
        const bool same_block = adapter == last_adapter && family == last_family;
        EXPECT_TRUE(std::tie(last_adapter, last_family) < std::tie(adapter, family) ||
                    (same_block && rows[i - 1].seen.count >= rows[i].seen.count))
            << i;
    }

    // The table: no events, one block per adapter of a family, one line per kind.
    const ToolRun text = run({"--summary", log.path});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    std::uint64_t total = 0;
    for (const auto& [key, seen] : expected) {
        total += seen.count;
        char line[200];
        std::snprintf(line, sizeof line, "\n%10llu  %s  %s  %s\n",
                      static_cast<unsigned long long>(seen.count),
                      format_time(seen.first, false).substr(0, 19).c_str(),
                      format_time(seen.last, false).substr(0, 19).c_str(),
                      std::get<2>(key).c_str());
        EXPECT_NE(text.out.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(text.out.rfind(
                  "Summary of " + log.path + ": " + std::to_string(total) + " adapter events\n", 0),
              0u)
        << text.out;
    EXPECT_NE(
        text.out.find("\nHalvoren, adapter \\Device\\RaidPort0\n     Count  First seen (UTC)"),
        std::string::npos);
    EXPECT_EQ(text.out.find("Record "), std::string::npos);
}

TEST_F(SummaryTest, SumsOverInputsAndFollowsTheFilters) {
    EventMix mix(9);
    std::vector<LogEvent> events;
    for (int i = 0; i < 1500; ++i) events.push_back(mix.next());
    const WrittenLog log = write_log("mix.evt", LogKind::kEvt, events);
    const std::uint32_t since = events[700].time_generated;
    const Tallies expected = expected_tallies(events, "Tessvik", since);
    ASSERT_GT(expected.size(), 5u);

    const std::vector<LogEvent> later = later_copy(events);
    const WrittenLog other = write_log("mix-later.evt", LogKind::kEvt, later);
    const ToolRun run = this->run({"--summary", "--format", "json", "--family", "tessvik",
                                   "--since", format_time(since, true), log.path, other.path});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<Row> rows = json_rows(run.out);
    EXPECT_EQ(tallies_of(rows, log.path), expected);
    std::vector<LogEvent> both = events;
    both.insert(both.end(), later.begin(), later.end());
    EXPECT_EQ(tallies_of(rows, "(all inputs)"), expected_tallies(both, "Tessvik", since));
}

// A log given twice, or as .evt beside its .evtx, is counted once; every
// copy's events are listed and counted with --keep-duplicates.
TEST_F(SummaryTest, CountsAnEventReadAgainOnce) {
    EventMix mix(6);
    std::vector<LogEvent> events;
    for (int i = 0; i < 1200; ++i) events.push_back(mix.next());
    const WrittenLog evtx = write_log("mix.evtx", LogKind::kEvtx, events);
    const WrittenLog evt = write_log("mix.evt", LogKind::kEvt, events);
    const Tallies expected = expected_tallies(events);
    std::uint64_t decoded = 0;
    for (const auto& [key, seen] : expected) decoded += seen.count;

    const ToolRun once = run({"--summary", "--format", "json", evtx.path, evt.path, evtx.path});
    ASSERT_EQ(once.exit_code, 0) << once.err;
    const std::vector<Row> rows = json_rows(once.out);
    EXPECT_EQ(tallies_of(rows, "(all inputs)"), expected);
    EXPECT_EQ(tallies_of(rows, evtx.path), expected);
    EXPECT_TRUE(tallies_of(rows, evt.path).empty());
    const std::string skipped = ", " + std::to_string(decoded) + " duplicates skipped";
    EXPECT_NE(once.err.find(evt.path + ": 1200 records read, 0 decoded, " +
                            std::to_string(1200 - decoded) + " skipped, 0 unreadable" + skipped +
                            " (read before from " + evtx.path + ")\n"),
              std::string::npos)
        << once.err;
    EXPECT_NE(
        once.err.find("all inputs: 3600 records read, " + std::to_string(decoded) + " decoded, " +
                      std::to_string(3 * (1200 - decoded)) + " skipped, 0 unreadable, " +
                      std::to_string(2 * decoded) + " duplicates skipped\n"),
        std::string::npos)
        << once.err;

    // The events themselves: each listed once, in the order first read.
    const ToolRun listed = run({evtx.path, evt.path});
    const ToolRun alone = run({evtx.path});
    EXPECT_EQ(listed.out, "==> " + evtx.path + " <==\n" + alone.out + "==> " + evt.path + " <==\n");

    const ToolRun kept =
        run({"--summary", "--format", "json", "--keep-duplicates", evtx.path, evt.path});
    Tallies doubled = expected;
    for (auto& [key, seen] : doubled) seen.count *= 2;
    EXPECT_EQ(tallies_of(json_rows(kept.out), "(all inputs)"), doubled);
    EXPECT_EQ(kept.err.find("duplicate"), std::string::npos) << kept.err;
}

// Two servers that both name their adapter RaidPort0 are two rows, not one;
// every row says whether it belongs to one input or to all.
TEST_F(SummaryTest, KeepsComputersApartAndNamesTheScopeOfEachRow) {
    EventMix mix(4);
    std::vector<LogEvent> first;
    for (int i = 0; i < 800; ++i) first.push_back(mix.next());
    std::vector<LogEvent> second = first;
    for (LogEvent& event : first) event.computer = "SRV-A";
    for (LogEvent& event : second) event.computer = "SRV-B";
    const WrittenLog a = write_log("a.evtx", LogKind::kEvtx, first);
    const WrittenLog b = write_log("b.evt", LogKind::kEvt, second);
    const Tallies expected = expected_tallies(first);
    ASSERT_GT(expected.size(), 5u);

    const ToolRun json = run({"--summary", "--format", "json", a.path, b.path});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    const std::vector<Row> rows = json_rows(json.out);
    EXPECT_EQ(tallies_of(rows, "(all inputs)", "SRV-A"), expected);
    EXPECT_EQ(tallies_of(rows, "(all inputs)", "SRV-B"), expected);
    EXPECT_EQ(tallies_of(rows, a.path, "SRV-A"), expected);
    EXPECT_TRUE(tallies_of(rows, a.path, "SRV-B").empty());
    for (const Row& row : rows)
        EXPECT_EQ(row.scope, row.summary_of == "(all inputs)" ? "all" : "input") << row.summary_of;

    // With one input, its rows are the answer over everything read.
    const ToolRun one = run({"--summary", "--format", "json", a.path});
    for (const Row& row : json_rows(one.out)) EXPECT_EQ(row.scope, "all");

    // The table: a section per computer, each with its own count.
    std::uint64_t total = 0;
    for (const auto& [key, seen] : expected) total += seen.count;
    const ToolRun text = run({"--summary", a.path, b.path});
    const std::string section =
        ": " + std::to_string(total) + " adapter events\n\nHalvoren, adapter ";
    const std::size_t all = text.out.find("Summary of (all inputs)");
    ASSERT_NE(all, std::string::npos) << text.out;
    const std::size_t server_a = text.out.find("\nComputer SRV-A" + section, all);
    const std::size_t server_b = text.out.find("\nComputer SRV-B" + section, all);
    EXPECT_NE(server_a, std::string::npos) << text.out.substr(all);
    EXPECT_NE(server_b, std::string::npos) << text.out.substr(all);
    EXPECT_LT(server_a, server_b);
}

// Tessvik events whose first line many codes share are filed under their
// code, as Halvoren's are: in the summary and in each event's JSON.
TEST_F(SummaryTest, FilesEachTessvikCodeUnderAKindOfItsOwn) {
    const struct {
        std::uint32_t event_word;
        std::uint32_t unique_value;
        const char* kind;
    } cases[] = {
        {0xF0180006, 1, "Asynchronous Event: 0006, Bus Rescan Needed"},
        {0xF0180004, 1, "Asynchronous Event: 0004, Bus Reset Invoked"},
        {0xF0010047, 0, "IOC Error F001: 0047, SCSI Protocol Error"},
        {0xF0020047, 0, "IOC Error F002: 0047, SCSI Protocol Error"},
        {0xF0020043, 0, "IOC Error F002: 0043, SCSI Device Not There"},
        {0xF0190004, 0, "Error Reply from Command Buffer Post: 0004, Internal Error"},
        {0xF0140003, 0x02000000, "Doorbell Command Error: 0003, Timeout waiting for drbl to strt"},
        {0xF0140007, 0, "Doorbell Command Error: 0007, Timeout waiting for completion"},
    };
    std::vector<LogEvent> events;
    for (const auto& c : cases) {
        events.push_back(adapter_event("Tessvik", c.event_word, c.unique_value));
        events.push_back(adapter_event("Tessvik", c.event_word, c.unique_value));
    }
    const WrittenLog log = write_log("tessvik.evtx", LogKind::kEvtx, numbered(events));

    const ToolRun summary = run({"--summary", "--format", "json", log.path});
    ASSERT_EQ(summary.exit_code, 0) << summary.err;
    std::map<std::string, std::uint64_t> counts;
    for (const Row& row : json_rows(summary.out)) counts[std::get<2>(row.key)] += row.seen.count;
    const ToolRun listed = run({"--format", "json", log.path});
    std::vector<std::string> listed_kinds;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);)
        listed_kinds.push_back(nlohmann::json::parse(line)["kind"]);
    ASSERT_EQ(listed_kinds.size(), events.size()) << listed.err;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(counts[cases[i].kind], 2u) << cases[i].kind;
        EXPECT_EQ(listed_kinds[2 * i], cases[i].kind);
        EXPECT_EQ(kind_of(library_text(events[2 * i]), cases[i].event_word), cases[i].kind);
    }
    EXPECT_EQ(counts.size(), std::size(cases)) << summary.out;
}

// A kind is what the event is, never what one event alone holds: overflows
// of any count are one row, their counts added, and each keeps its count in
// its text.
TEST_F(SummaryTest, FilesOverflowsOfEveryCountUnderOneKind) {
    const std::uint32_t lost[] = {1, 3, 250, 0xFFFFFFFF};
    std::vector<LogEvent> events;
    for (const std::uint32_t count : lost)
        events.push_back(adapter_event("Halvoren", 0xF1000000, count));
    events.push_back(adapter_event("Halvoren", 0xF00D1234, 0x00420007));
    events.push_back(adapter_event("Halvoren", 0xF00D0001, 0x99990001));
    const WrittenLog log = write_log("overflows.evtx", LogKind::kEvtx, numbered(events));

    const ToolRun summary = run({"--summary", "--format", "json", log.path});
    ASSERT_EQ(summary.exit_code, 0) << summary.err;
    const std::vector<Row> rows = json_rows(summary.out);
    ASSERT_EQ(rows.size(), 2u) << summary.out;
    EXPECT_EQ(std::get<2>(rows[0].key), "Event Buffer Overflow");
    EXPECT_EQ(rows[0].seen.count, std::size(lost));
    EXPECT_EQ(std::get<2>(rows[1].key), "RISC detected parity error");
    EXPECT_EQ(rows[1].seen.count, 2u);

    const ToolRun text = run({"--summary", log.path});
    EXPECT_NE(text.out.find("\n         4  "), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("Events Lost"), std::string::npos) << text.out;

    const ToolRun listed = run({"--format", "json", log.path});
    std::istringstream lines(listed.out);
    std::size_t i = 0;
    for (std::string line; std::getline(lines, line) && i < std::size(lost); ++i) {
        const auto object = nlohmann::json::parse(line);
        EXPECT_EQ(object["kind"], "Event Buffer Overflow");
        EXPECT_NE(object["text"].get<std::string>().find(
                      ", " + std::to_string(static_cast<std::int32_t>(lost[i])) + " Events Lost."),
                  std::string::npos)
            << line;
    }
    EXPECT_EQ(i, std::size(lost)) << listed.err;
}

}  // namespace
}  // namespace zivirozo::logs::testing
