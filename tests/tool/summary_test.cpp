// --summary over a generated log: the counts per adapter, family and kind of
// event, found here by decoding the writer's events one by one through the
// library.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <tuple>

#include "logwriter/event_mix.h"
#include "tool_fixture.h"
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

// The line that names what happened: the first after the adapter's, without
// the arrow before it and the colon or full stop after it.
std::string kind_of(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.starts_with("Adapter:   ")) continue;
        if (line.starts_with("----->")) line.erase(0, 6);
        while (!line.empty() && (line.back() == ':' || line.back() == '.' || line.back() == ' '))
            line.pop_back();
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
        Seen& seen = tallies[{adapter, family, kind_of(text)}];
        if (seen.count++ == 0) seen.first = event.time_generated;
        seen.last = event.time_generated;
    }
    return tallies;
}

struct Row {
    Key key;
    Seen seen;
    std::string summary_of;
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
                        object["summary_of"]});
    }
    return rows;
}

Tallies tallies_of(const std::vector<Row>& rows, const std::string& summary_of) {
    Tallies tallies;
    for (const Row& row : rows)
        if (row.summary_of == summary_of) tallies[row.key] = row.seen;
    return tallies;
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

    const ToolRun run = this->run({"--summary", "--format", "json", "--family", "tessvik",
                                   "--since", format_time(since, true), log.path, log.path});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<Row> rows = json_rows(run.out);
    EXPECT_EQ(tallies_of(rows, log.path), expected);
    Tallies doubled = expected;
    for (auto& [key, seen] : doubled) seen.count *= 2;
    EXPECT_EQ(tallies_of(rows, "(all inputs)"), doubled);
}

}  // namespace
}  // namespace zivirozo::logs::testing
