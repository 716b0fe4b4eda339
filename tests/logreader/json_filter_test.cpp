// The JSON Lines filter: shippers' events come back byte for byte, but the
// adapter events, which get the texts the tool gives for the same records.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "logwriter/event_mix.h"
#include "logwriter/evtx_writer.h"
#include "logwriter/xml_writer.h"
#include "support/collecting_observer.h"
#include "zivirozo/logs/json_filter.h"
#include "zivirozo/logs/render.h"
#include "zivirozo/logs/run.h"

namespace zivirozo::logs {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::uint32_t kEvents = 300;

std::vector<LogEvent> mixed_events() {
    std::vector<LogEvent> events;
    EventMix mix(11);
    for (std::uint32_t i = 0; i < kEvents; ++i) events.push_back(mix.next());
    return events;
}

// The texts the tool's JSON Lines give for the events, read from an .evtx.
class RenderedTexts final : public testing::QuietObserver {
  public:
    RenderedTexts() : renderer_(make_renderer(OutputFormat::kJson, false, sink_)) {}
    void event(const RunEvent& event) override {
        if (event.decoded) renderer_->decoded(event.record, event.text);
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        std::size_t at = 0;
        for (std::size_t end; (end = sink_.text().find('\n', at)) != std::string::npos;
             at = end + 1)
            out.push_back(Json::parse(sink_.text().substr(at, end - at))["text"]);
        return out;
    }

  private:
    mutable StringSink sink_;
    std::unique_ptr<Renderer> renderer_;
};

std::vector<std::string> tool_texts(const std::vector<LogEvent>& events) {
    Bytes evtx;
    BytesOutput output(evtx);
    EvtxWriter writer(output);
    for (const LogEvent& event : events) writer.add(event);
    writer.finish();
    RenderedTexts rendered;
    Run run({}, rendered);
    MemorySource source(evtx);
    run.read_input("mixed.evtx", source);
    return rendered.texts();
}

// A shipper's event_data of a classic event: its strings as param1,
// param2, ... and its data as Binary.
Json event_data_of(const LogEvent& event) {
    Json data = Json::object();
    for (std::size_t i = 0; i < event.strings.size(); ++i)
        data["param" + std::to_string(i + 1)] = event.strings[i];
    if (!event.data.empty()) data["Binary"] = hex_of(event.data);
    return data;
}

// An event as Winlogbeat ships it: the winlog fields.
Json ecs_document(const LogEvent& event) {
    return {{"@timestamp", format_time(event.time_generated, true)},
            {"event", {{"code", std::to_string(event.event_id & 0xFFFF)}, {"kind", "event"}}},
            {"winlog",
             {{"provider_name", event.source},
              {"event_id", std::to_string(event.event_id & 0xFFFF)},
              {"record_id", std::to_string(event.record_number)},
              {"computer_name", event.computer},
              {"channel", "System"},
              {"event_data", event_data_of(event)}}}};
}

// The same with the fields' names flattened, as some pipelines keep them.
Json flattened_document(const LogEvent& event) {
    return {{"winlog.provider_name", event.source},
            {"winlog.event_id", event.event_id & 0xFFFF},
            {"winlog.event_data", event_data_of(event)}};
}

// Only the event's XML, as a shipper includes it when asked.
Json xml_document(const LogEvent& event) {
    return {{"message", "an event"}, {"event", {{"original", event_xml(event, "System")}}}};
}

struct Stream {
    std::vector<std::string> lines;
    std::size_t malformed = 0;
};

Stream shipped(const std::vector<LogEvent>& events, Json (*document)(const LogEvent&)) {
    Stream stream;
    for (std::size_t i = 0; i < events.size(); ++i) {
        stream.lines.push_back(document(events[i]).dump());
        if (i % 50 == 7) {
            for (const char* broken : {"{\"winlog\": {\"provider_name\": \"Halvoren\"", "not json",
                                       "[1, 2]", "{\"Tessvik\": }"})
                stream.lines.emplace_back(broken);
            // NUL bytes after the object: no JSON text, though a parser may stop at them.
            stream.lines.push_back(document(events[i]).dump() + std::string(3, '\0'));
            stream.malformed += 5;
            stream.lines.emplace_back("");
        }
        if (i % 50 == 9) stream.lines.back() += "\r";  // a CRLF line end kept as it came
    }
    return stream;
}

struct Shape {
    const char* name;
    Json (*document)(const LogEvent&);
};

class ShippedEvents : public ::testing::TestWithParam<Shape> {};

TEST_P(ShippedEvents, ComeBackAsTheyCameButTheAdapterEventsAnnotated) {
    const std::vector<LogEvent> events = mixed_events();
    const std::vector<std::string> expected = tool_texts(events);
    ASSERT_GT(expected.size(), 10u);
    const Stream stream = shipped(events, GetParam().document);

    JsonEventFilter filter;
    std::vector<std::string> texts;
    for (const std::string& line : stream.lines) {
        const std::string out(filter.filter(line));
        if (out == line) continue;
        // The line as it came, the decode put before its closing brace.
        const std::size_t brace = line.rfind('}');
        ASSERT_EQ(out.substr(0, brace), line.substr(0, brace));
        ASSERT_EQ(out.substr(out.size() - (line.size() - brace)), line.substr(brace));
        Json object = Json::parse(out);
        const Json added = object["zivirozo"];
        object.erase("zivirozo");
        EXPECT_EQ(object, Json::parse(line));
        for (const char* key : {"family", "adapter", "kind", "event_code_hex", "text"})
            EXPECT_TRUE(added.contains(key)) << key;
        texts.push_back(added["text"]);
    }
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(filter.counts().lines, stream.lines.size());
    EXPECT_EQ(filter.counts().decoded, expected.size());
    EXPECT_EQ(filter.counts().malformed, stream.malformed);
}

INSTANTIATE_TEST_SUITE_P(Shippers, ShippedEvents,
                         ::testing::Values(Shape{"EcsFields", ecs_document},
                                           Shape{"FlattenedFields", flattened_document},
                                           Shape{"EventXml", xml_document}),
                         [](const auto& row) { return std::string(row.param.name); });

// Other JSON: the fields found where the options say.
TEST(JsonFilter, ReadsOtherJsonThroughTheFieldPaths) {
    const std::vector<LogEvent> events = mixed_events();
    const std::vector<std::string> expected = tool_texts(events);
    JsonEventFields fields;
    for (const auto& [name, path] : {std::pair{"source", "src"},
                                     {"event-id", "id"},
                                     {"data", "payload.hex"},
                                     {"strings", "args"}})
        ASSERT_TRUE(set_json_field(fields, name, path));
    EXPECT_FALSE(set_json_field(fields, "colour", "x"));
    JsonEventFilter filter(fields);
    std::vector<std::string> texts;
    for (const LogEvent& event : events) {
        const Json document = {{"src", event.source},
                               {"id", event.event_id},
                               {"args", event.strings},
                               {"payload", {{"hex", hex_of(event.data)}}}};
        const Json out = Json::parse(filter.filter(document.dump()));
        if (out.contains("zivirozo")) texts.push_back(out["zivirozo"]["text"]);
    }
    EXPECT_EQ(texts, expected);
}

TEST(JsonFilter, AnAliasTakesItsSourceAndALineAnnotatedBeforeIsLeftAlone) {
    const std::vector<LogEvent> events = mixed_events();
    LogEvent event;
    JsonEventFilter plain;
    for (const LogEvent& candidate : events)
        if (Json::parse(plain.filter(ecs_document(candidate).dump())).contains("zivirozo")) {
            event = candidate;
            break;
        }
    const std::string family = event.source;
    ASSERT_FALSE(family.empty());
    event.source = family + "FC";
    const std::string line = ecs_document(event).dump();
    EXPECT_EQ(plain.filter(line), line);
    JsonEventFilter aliased(ecs_fields(), {{family + "FC", family}});
    const std::string once(aliased.filter(line));
    const Json annotated = Json::parse(once);
    EXPECT_EQ(annotated["zivirozo"]["decoded_as"], family);
    EXPECT_EQ(aliased.filter(once), once);
}

}  // namespace
}  // namespace zivirozo::logs
