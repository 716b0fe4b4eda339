// The JSON renderer's members are the field table's, in its order, each
// present for the records the table says: what the Python package's columns
// and the page take their names from.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "zivirozo/logs/fields.h"
#include "zivirozo/logs/render.h"

namespace zivirozo::logs {
namespace {

// The members of the one JSON object in `line`, in their order.
std::vector<std::string> member_names(const std::string& line) {
    std::vector<std::string> names;
    const auto object = nlohmann::ordered_json::parse(line);
    for (const auto& member : object.items()) names.push_back(member.key());
    return names;
}

// A sink that lends room of exactly the size asked, filled with a byte no
// line holds, so that a line written past its room or committed short of
// what it wrote shows.
class LendingSink final : public TextSink {
  public:
    void write(std::string_view text) override { text_ += text; }
    char* room(std::size_t size) override {
        lent_.assign(size, '\xFF');
        return lent_.data();
    }
    void commit(std::size_t size) override {
        EXPECT_LE(size, lent_.size());
        text_.append(lent_.data(), std::min(size, lent_.size()));
        ++commits_;
    }
    const std::string& text() const { return text_; }
    int commits() const { return commits_; }

  private:
    std::string text_, lent_;
    int commits_ = 0;
};

std::vector<std::string> table_names(auto&& keep) {
    std::vector<std::string> names;
    for (const EventFieldRow& row : kEventFields)
        if (keep(row)) names.emplace_back(row.name);
    return names;
}

TEST(JsonFields, EachRecordHasTheMembersTheTableGivesItInItsOrder) {
    LogEvent event;
    event.source = "Halvoren";
    event.computer = "SRV-A";
    event.event_id = 0xC004000B;
    event.strings = {"\\Device\\RaidPort0"};
    event.data.assign(56, 0);
    event.data[54] = 0x05;
    event.data[55] = 0x40;
    const std::optional<std::string> adapter = "\\Device\\RaidPort0";
    const std::optional<std::string> no_adapter;
    struct Case {
        const char* what;
        RecordView record;
        bool decoded;
        std::vector<std::string> members;
        std::vector<std::string> nulls;
    };
    const std::vector<std::string> every = table_names([](const EventFieldRow&) { return true; });
    const Case cases[] = {
        {"decoded, aliased",
         {"a.evtx", event, false, "Tessvik", "Tessvik", &adapter},
         true,
         every,
         {}},
        {"decoded, no adapter",
         {"a.evtx", event, false, {}, "Halvoren", &no_adapter},
         true,
         table_names([](const EventFieldRow& row) { return row.name != "decoded_as"; }),
         {"adapter"}},
        {"not taken",
         {"a.evtx", event, false, {}, {}, nullptr},
         false,
         {"computer", "data", "decoded", "event_id", "file", "record", "recovered", "source",
          "strings", "time", "time_written"},
         {}},
        {"an alias's, not decoded",
         {"a.evtx", event, true, "Tessvik", {}, nullptr},
         false,
         {"computer", "data", "decoded", "decoded_as", "event_code", "event_code_hex", "event_id",
          "event_parameter", "file", "record", "recovered", "source", "strings", "time",
          "time_written"},
         {}},
        {"given by hand",
         {"", event, false, {}, "Halvoren", &adapter},
         true,
         table_names([](const EventFieldRow& row) { return row.name != "decoded_as"; }),
         {"file", "record", "time", "time_written"}},
    };
    for (const Case& c : cases) {
        StringSink sink;
        LendingSink lending;
        for (TextSink* to : {static_cast<TextSink*>(&sink), static_cast<TextSink*>(&lending)}) {
            const auto renderer = make_renderer(OutputFormat::kJson, false, *to);
            if (c.decoded)
                renderer->decoded(c.record, "\\Device\\RaidPort0\r\nMailbox Cmd Err: 4005\r\n");
            else
                renderer->not_decoded(c.record);
        }
        // Written in a sink's own room, the line is the same.
        EXPECT_EQ(lending.text(), sink.text()) << c.what;
        EXPECT_EQ(lending.commits(), 1) << c.what;
        EXPECT_EQ(member_names(sink.text()), c.members) << c.what;
        const auto object = nlohmann::json::parse(sink.text());
        std::vector<std::string> nulls;
        for (const auto& member : object.items())
            if (member.value().is_null()) nulls.push_back(member.key());
        std::sort(nulls.begin(), nulls.end());
        EXPECT_EQ(nulls, c.nulls) << c.what;
        // Where the word is there, its halves are the table's numbers.
        if (object.contains("event_code")) {
            EXPECT_EQ(object["event_code"], 0x4005) << c.what;
            EXPECT_EQ(object["event_code_hex"], "4005") << c.what;
            EXPECT_EQ(object["event_parameter"], 0) << c.what;
        }
    }
}

// A renderer keeps what it worked out for one line for the next (the file's
// JSON, the minute of the last time): each line, after whatever came before
// it, is the one a new renderer writes.
TEST(JsonFields, EachLineIsTheSameAfterAnyLineBeforeIt) {
    struct Case {
        std::string computer;
        std::string file;
        std::int64_t time;
    };
    const Case cases[] = {
        {"SRV-A", "a.evtx", 1709280553},     {"SRV-A", "a.evtx", 1709280553},
        {"SRV-\"B\"", "a.evtx", 1709280559}, {"", "b \"x\".evtx", 1709280600},
        {"SRV-A", "a.evtx", 1709280599},     {std::string(300, 'c'), "b \"x\".evtx", 0},
        {"SRV-A\x01", "a.evtx", 0},          {"SRV-A", "", 59},
    };
    StringSink sink;
    const auto renderer = make_renderer(OutputFormat::kJson, false, sink);
    for (const Case& c : cases) {
        LogEvent event;
        event.source = "disk";
        event.computer = c.computer;
        event.time_generated = event.time_written = c.time;
        const RecordView record{c.file, event, false, {}, {}, nullptr};
        sink.text().clear();
        renderer->not_decoded(record);
        StringSink fresh;
        make_renderer(OutputFormat::kJson, false, fresh)->not_decoded(record);
        EXPECT_EQ(sink.text(), fresh.text()) << c.computer << ", " << c.file << ", " << c.time;
        EXPECT_EQ(nlohmann::json::parse(sink.text())["computer"], c.computer);
    }
}

TEST(JsonFields, SummaryRowsHaveTheTablesMembers) {
    Summary summary;
    summary.add("SRV-A", "Halvoren", std::nullopt, "Loop Down", 100);
    StringSink sink;
    make_renderer(OutputFormat::kJson, false, sink)
        ->summary("a.evtx", summary.rows(), SummaryScope::kInput);
    std::vector<std::string> names;
    for (const SummaryFieldRow& row : kSummaryFields) names.emplace_back(row.name);
    EXPECT_EQ(member_names(sink.text()), names);
    EXPECT_EQ(names, (std::vector<std::string>{"adapter", "computer", "count", "event", "family",
                                               "first_seen", "last_seen", "scope", "summary_of"}));
}

}  // namespace
}  // namespace zivirozo::logs
