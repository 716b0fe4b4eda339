#include "zivirozo/logs/json_filter.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "logs/field_text.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/fields.h"
#include "zivirozo/logs/input.h"
#include "zivirozo/logs/render.h"

namespace zivirozo::logs {
namespace {

// Keys kept in the order the line has them: insertion strings without
// numbered names are read in that order.
using Json = nlohmann::ordered_json;

struct FieldRow {
    std::string_view name;
    std::string JsonEventFields::*path;
};

constexpr FieldRow kFieldRows[] = {
    {"source", &JsonEventFields::source},
    {"event-id", &JsonEventFields::event_id},
    {"qualifiers", &JsonEventFields::qualifiers},
    {"data", &JsonEventFields::data},
    {"strings", &JsonEventFields::strings},
    {"record", &JsonEventFields::record},
    {"computer", &JsonEventFields::computer},
    {"time", &JsonEventFields::time},
    {"xml", &JsonEventFields::xml},
};

// The value at a dotted path: nested objects, or keys that hold the dots
// themselves (as flattened documents have them), or a mix.
const Json* lookup(const Json& node, std::string_view path) {
    if (path.empty() || !node.is_object()) return nullptr;
    if (const auto it = node.find(std::string(path)); it != node.end()) return &*it;
    for (std::size_t dot = path.find('.'); dot != std::string_view::npos;
         dot = path.find('.', dot + 1)) {
        if (const auto it = node.find(std::string(path.substr(0, dot))); it != node.end())
            if (const Json* found = lookup(*it, path.substr(dot + 1))) return found;
    }
    return nullptr;
}

std::string text_of(const Json* value) {
    if (!value) return {};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number_unsigned() || value->is_number_integer()) return value->dump();
    return {};
}

// A number given as a JSON number, or as decimal or 0x-hex text.
std::uint64_t number_of(const Json* value) {
    if (!value) return 0;
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer()) return static_cast<std::uint64_t>(value->get<std::int64_t>());
    const std::string text = text_of(value);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint64_t number = 0;
        for (std::size_t i = 2; i < text.size(); ++i) {
            const int digit = hex_digit(text[i]);
            if (digit < 0 || number >> 60) return 0;
            number = number << 4 | static_cast<std::uint64_t>(digit);
        }
        return number;
    }
    return number_of_text(text);
}

// "param12" gives 12; anything else 0.
std::uint64_t parameter_number(std::string_view key) {
    if (key.rfind("param", 0) != 0 || key.size() == 5 || key.size() > 14) return 0;
    std::uint64_t number = 0;
    for (const char c : key.substr(5)) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return number;
}

void strings_of(const Json* value, std::string_view data_key, std::vector<std::string>& out) {
    if (!value) return;
    if (value->is_array()) {
        for (const Json& item : *value) out.push_back(text_of(&item));
        return;
    }
    if (!value->is_object()) return;
    std::map<std::uint64_t, std::string> numbered;
    for (const auto& [key, item] : value->items())
        if (const std::uint64_t number = parameter_number(key)) numbered[number] = text_of(&item);
    if (!numbered.empty()) {
        for (auto& [number, text] : numbered) out.push_back(std::move(text));
        return;
    }
    for (const auto& [key, item] : value->items())
        if (key != data_key) out.push_back(text_of(&item));
}

bool contains_ignoring_case(std::string_view text, std::string_view word) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return std::search(text.begin(), text.end(), word.begin(), word.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// The one event of an <Event> element.
class FirstEvent final : public RecordSink {
  public:
    void record(const InputRecord& record) override {
        if (!found) event = record.event;
        found = true;
    }
    void unreadable(ProblemKind, const ProblemPlace&, std::string_view) override {}
    void note(const ProblemPlace&, std::string_view) override {}
    void progress(std::uint64_t, std::uint64_t) override {}
    bool wants_details(const LogEvent&) const override { return true; }
    bool stopped() const override { return found; }

    LogEvent event;
    bool found = false;
};

// Takes the run's decoded event as the tool's JSON Lines render it.
class DecodeTaker final : public RunObserver {
  public:
    DecodeTaker() : renderer_(make_renderer(OutputFormat::kJson, false, rendered_)) {}

    void event(const RunEvent& event) override {
        if (!event.decoded) return;
        rendered_.text().clear();
        renderer_->decoded(event.record, event.text);
        taken = true;
    }
    void problem(const Problem&) override {}
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return false; }

    const std::string& rendered() { return rendered_.text(); }
    bool taken = false;

  private:
    StringSink rendered_;
    std::unique_ptr<Renderer> renderer_;
};

RunOptions filter_options(std::vector<Alias> aliases) {
    RunOptions options;
    options.aliases = std::move(aliases);
    options.adapters = true;
    // Each line is answered for itself: a repeated event is annotated again,
    // and nothing is kept from line to line.
    options.keep_duplicates = true;
    return options;
}

}  // namespace

JsonEventFields ecs_fields() {
    JsonEventFields fields;
    fields.source = "winlog.provider_name";
    fields.event_id = "winlog.event_id";
    fields.data = "winlog.event_data.Binary";
    fields.strings = "winlog.event_data";
    fields.record = "winlog.record_id";
    fields.computer = "winlog.computer_name";
    fields.time = "@timestamp";
    fields.xml = "event.original";
    return fields;
}

std::vector<std::string_view> json_field_names() {
    std::vector<std::string_view> names;
    for (const FieldRow& row : kFieldRows) names.push_back(row.name);
    return names;
}

bool set_json_field(JsonEventFields& fields, std::string_view name, std::string path) {
    for (const FieldRow& row : kFieldRows) {
        if (row.name == name) {
            fields.*row.path = std::move(path);
            return true;
        }
    }
    return false;
}

struct JsonEventFilter::State {
    State(JsonEventFields f, std::vector<Alias> aliases)
        : fields(std::move(f)), run(filter_options(aliases), taker) {
        for (const std::string_view family : kFamilies) sources.emplace_back(family);
        for (const Alias& alias : aliases) sources.push_back(alias.source);
        // The key of the data among the strings' values, which is no string.
        const std::size_t dot = fields.data.rfind('.');
        if (fields.data.rfind(fields.strings + ".", 0) == 0 && dot != std::string::npos)
            data_key = fields.data.substr(dot + 1);
        run.begin_input("(standard input)");
    }

    // Whether the line may hold an adapter event: it names a source the
    // run takes. Most lines of a pipeline do not, and are only checked.
    bool candidate(std::string_view line) const {
        return std::any_of(sources.begin(), sources.end(), [&](const std::string& source) {
            return contains_ignoring_case(line, source);
        });
    }

    bool event_of(const Json& object, LogEvent& event) const {
        if (const Json* xml = lookup(object, fields.xml); xml && xml->is_string()) {
            const std::string& text = xml->get_ref<const std::string&>();
            MemorySource source(
                std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
            FirstEvent first;
            if (format_supported(LogFormat::kXmlEvents))
                read_log(LogFormat::kXmlEvents, source, first);
            if (first.found) {
                event = std::move(first.event);
                return true;
            }
        }
        event.source = text_of(lookup(object, fields.source));
        if (event.source.empty()) return false;
        const std::uint64_t id = number_of(lookup(object, fields.event_id));
        const std::uint64_t qualifiers = number_of(lookup(object, fields.qualifiers));
        event.event_id = id > 0xFFFF ? static_cast<std::uint32_t>(id)
                                     : static_cast<std::uint32_t>((qualifiers & 0xFFFF) << 16 | id);
        bytes_of_hex_text(text_of(lookup(object, fields.data)), event.data);
        strings_of(lookup(object, fields.strings), data_key, event.strings);
        event.record_number = number_of(lookup(object, fields.record));
        event.computer = text_of(lookup(object, fields.computer));
        event.time_generated = event.time_written =
            seconds_of_system_time(text_of(lookup(object, fields.time)));
        return true;
    }

    // The decode as a JSON object's text, empty when the line holds no
    // event the library decodes.
    std::string decode(const Json& object) {
        LogEvent event;
        if (!event_of(object, event)) return {};
        taker.taken = false;
        run.decode_event(event, false);
        if (!taker.taken) return {};
        const Json rendered = Json::parse(taker.rendered(), nullptr, false);
        Json added = Json::object();
        // What the decode adds: the fields not every record has (fields.h).
        for (const EventFieldRow& row : kEventFields) {
            if (row.presence == FieldPresence::kAlways) continue;
            if (const auto it = rendered.find(std::string(row.name)); it != rendered.end())
                added[std::string(row.name)] = *it;
        }
        return added.dump();
    }

    JsonEventFields fields;
    std::string data_key;
    std::vector<std::string> sources;
    DecodeTaker taker;
    Run run;
    JsonFilterCounts counts;
    std::string out;
};

JsonEventFilter::JsonEventFilter(JsonEventFields fields, std::vector<Alias> aliases)
    : state_(std::make_unique<State>(std::move(fields), std::move(aliases))) {}

JsonEventFilter::~JsonEventFilter() = default;

const JsonFilterCounts& JsonEventFilter::counts() const {
    return state_->counts;
}

std::string_view JsonEventFilter::filter(std::string_view line) {
    State& s = *state_;
    ++s.counts.lines;
    const std::size_t end = line.find_last_not_of(" \t\r");
    if (end == std::string_view::npos) return line;  // a blank line: no event, no fault
    // JSON text holds no NUL byte; the parser would take one for the end of
    // its input, and the decode would be put after what it never read.
    if (line.find('\0') != std::string_view::npos) {
        ++s.counts.malformed;
        return line;
    }
    if (!s.candidate(line)) {
        if (line[line.find_first_not_of(" \t")] != '{' || line[end] != '}' || !Json::accept(line))
            ++s.counts.malformed;
        return line;
    }
    const Json object = Json::parse(line, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        ++s.counts.malformed;
        return line;
    }
    // Annotated before: left as it is.
    if (object.contains("zivirozo")) return line;
    const std::string added = s.decode(object);
    if (added.empty()) return line;
    ++s.counts.decoded;
    s.out.assign(line.substr(0, end));
    if (!object.empty()) s.out += ',';
    s.out += "\"zivirozo\":";
    s.out += added;
    s.out += line.substr(end);
    return s.out;
}

}  // namespace zivirozo::logs
