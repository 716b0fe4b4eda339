#include "zivirozo/logs/render.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "common/calendar.h"
#include "zivirozo/logs/control_escapes.h"
#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {
namespace {

#if defined(_WIN32)
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

// The library's text as the user reads it: UTF-8 with the platform's line
// ends, control characters escaped for a terminal unless `json`.
std::string readable(std::string_view text, bool exact, bool json = false) {
    if (exact) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        append_cp1252_as_utf8(text.substr(at, end - at), out);
        if (end == std::string_view::npos) break;
        out += kLineEnd;
        at = end + 2;
    }
    return json ? out : escape_controls(out);
}

std::string hex32(std::uint32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string hex16(std::uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value & 0xFFFF));
    return text;
}

std::string hex_bytes(const std::vector<std::uint8_t>& bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
    }
    return out;
}

// "2024-03-01 08:09:13", the column being headed "(UTC)".
std::string table_time(std::int64_t seconds) {
    std::string text = format_time(seconds, false);
    return text.substr(0, text.size() - 4);
}

class TextRenderer : public Renderer {
  public:
    TextRenderer(bool exact, TextSink& stream) : exact_(exact), stream_(stream) {}

    void begin_input(std::string_view name) override {
        stream_.write("==> ");
        stream_.write(shown(name));
        stream_.write(" <==");
        stream_.write(line_end());
    }

    void decoded(const RecordView& record, std::string_view text) override {
        header(record);
        stream_.write(line_end());
        stream_.write(readable(text, exact_));
        stream_.write(line_end());
    }

    void not_decoded(const RecordView& record) override {
        header(record);
        stream_.write(": not an adapter event");
        stream_.write(line_end());
    }

    // A section per computer, in it one block per adapter of a family, its
    // kinds of event most frequent first:
    //   Computer SRV-A: 12 adapter events
    //
    //   Halvoren, adapter \Device\RaidPort0
    //        Count  First seen (UTC)     Last seen (UTC)      Event
    //           12  2024-03-01 08:00:00  2024-03-01 09:12:00  Loop Down
    void summary(std::string_view input, const std::vector<SummaryRow>& rows,
                 SummaryScope) override {
        std::uint64_t events = 0;
        for (const SummaryRow& row : rows) events += row.count;
        stream_.write("Summary of " + shown(input) + ": " + adapter_events(events));
        stream_.write(line_end());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const SummaryRow& row = rows[i];
            const bool new_computer = i == 0 || row.computer != rows[i - 1].computer;
            if (new_computer) {
                std::uint64_t on_computer = 0;
                for (std::size_t j = i; j < rows.size() && rows[j].computer == row.computer; ++j)
                    on_computer += rows[j].count;
                stream_.write(line_end());
                stream_.write(
                    "Computer " +
                    (row.computer.empty() ? std::string("(none named)") : shown(row.computer)) +
                    ": " + adapter_events(on_computer));
                stream_.write(line_end());
            }
            if (new_computer || row.family != rows[i - 1].family ||
                row.adapter != rows[i - 1].adapter) {
                stream_.write(line_end());
                stream_.write(row.family + ", " +
                              (row.adapter ? "adapter " + shown(*row.adapter)
                                           : std::string("no adapter named")));
                stream_.write(line_end());
                stream_.write("     Count  First seen (UTC)     Last seen (UTC)      Event");
                stream_.write(line_end());
            }
            char count[24];
            std::snprintf(count, sizeof count, "%10llu  ",
                          static_cast<unsigned long long>(row.count));
            stream_.write(count + table_time(row.first_seen) + "  " + table_time(row.last_seen) +
                          "  " + (exact_ ? row.kind : readable(row.kind, false)));
            stream_.write(line_end());
        }
        stream_.write(line_end());
    }

    void all_left_out(std::uint64_t decoded) override {
        stream_.write(decoded == 1 ? std::string("No adapter events shown: the filters left out "
                                                 "the 1 decoded event.")
                                   : "No adapter events shown: the filters left out all " +
                                         std::to_string(decoded) + " decoded events.");
        stream_.write(line_end());
    }

  private:
    std::string_view line_end() const { return exact_ ? "\r\n" : kLineEnd; }

    static std::string adapter_events(std::uint64_t events) {
        return events == 0   ? std::string("no adapter events")
               : events == 1 ? std::string("1 adapter event")
                             : std::to_string(events) + " adapter events";
    }

    // Text of the log (UTF-8) as written: Windows-1252 with --crlf, otherwise
    // with its control characters escaped.
    std::string shown(std::string_view utf8) const {
        return exact_ ? utf8_to_cp1252(utf8) : escape_controls(utf8);
    }

    void header(const RecordView& record) {
        const LogEvent& event = record.event;
        std::string line = record.file.empty()
                               ? "Event data"
                               : "Record " + std::to_string(event.record_number) + ", " +
                                     format_time(event.time_generated, false);
        line += ", " + shown(event.source);
        if (!record.decoded_as.empty()) line += " (as " + std::string(record.decoded_as) + ")";
        line += ", event " + std::to_string(event.event_id & 0xFFFF) + " (" +
                hex32(event.event_id) + ")";
        if (record.recovered) line += ", recovered";
        stream_.write(line);
    }

    bool exact_;
    TextSink& stream_;
};

class JsonRenderer : public Renderer {
  public:
    JsonRenderer(bool exact, TextSink& stream) : exact_(exact), stream_(stream) {}

    void begin_input(std::string_view) override {}

    void decoded(const RecordView& record, std::string_view text) override {
        nlohmann::json object = fields(record);
        object["decoded"] = true;
        // What the summary files the event under, for scripts that select by it.
        object["family"] = !record.family.empty()       ? record.family
                           : !record.decoded_as.empty() ? record.decoded_as
                                                        : family_named(record.event.source);
        const std::optional<std::string> adapter =
            record.adapter ? *record.adapter : adapter_name(record.event);
        object["adapter"] = adapter ? nlohmann::json(*adapter) : nlohmann::json();
        object["kind"] = cp1252_to_utf8(event_kind(text, event_word(record.event)));
        // JSON is UTF-8 whatever is asked; --crlf keeps the CRLF line ends.
        object["text"] = exact_ ? cp1252_to_utf8(text) : readable(text, false, true);
        write(object);
    }

    void not_decoded(const RecordView& record) override {
        nlohmann::json object = fields(record, !record.decoded_as.empty());
        object["decoded"] = false;
        write(object);
    }

    void summary(std::string_view input, const std::vector<SummaryRow>& rows,
                 SummaryScope scope) override {
        for (const SummaryRow& row : rows) {
            nlohmann::json object;
            object["summary_of"] = input;
            // Scripts pick the rows over everything read without counting inputs.
            object["scope"] = scope == SummaryScope::kAllInputs ? "all" : "input";
            object["computer"] = row.computer;
            object["family"] = row.family;
            object["adapter"] = row.adapter ? nlohmann::json(*row.adapter) : nlohmann::json();
            object["event"] = cp1252_to_utf8(row.kind);
            object["count"] = row.count;
            object["first_seen"] = format_time(row.first_seen, true);
            object["last_seen"] = format_time(row.last_seen, true);
            write(object);
        }
    }

  private:
    // `taken`: the library took the record (decoded it, or an alias made it
    // one of its sources), so that its event word means something.
    static nlohmann::json fields(const RecordView& record, bool taken = true) {
        const LogEvent& event = record.event;
        nlohmann::json object;
        const bool from_log = !record.file.empty();
        object["file"] = from_log ? nlohmann::json(record.file) : nlohmann::json();
        object["record"] = from_log ? nlohmann::json(event.record_number) : nlohmann::json();
        object["recovered"] = record.recovered;
        object["time"] =
            from_log ? nlohmann::json(format_time(event.time_generated, true)) : nlohmann::json();
        object["time_written"] =
            from_log ? nlohmann::json(format_time(event.time_written, true)) : nlohmann::json();
        object["source"] = event.source;
        if (!record.decoded_as.empty()) object["decoded_as"] = record.decoded_as;
        object["computer"] = event.computer;
        object["event_id"] = event.event_id;
        if (taken) {
            const std::optional<std::uint32_t> word = event_word(event);
            object["event_code"] = word ? nlohmann::json(*word >> 16) : nlohmann::json();
            // As the text shows it: "4005".
            object["event_code_hex"] = word ? nlohmann::json(hex16(*word >> 16)) : nlohmann::json();
            object["event_parameter"] = word ? nlohmann::json(*word & 0xFFFF) : nlohmann::json();
        }
        object["strings"] = event.strings;
        object["data"] = hex_bytes(event.data);
        return object;
    }

    void write(const nlohmann::json& object) {
        stream_.write(object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        stream_.write("\n");
    }

    bool exact_;
    TextSink& stream_;
};

}  // namespace

std::unique_ptr<Renderer> make_renderer(OutputFormat format, bool exact, TextSink& sink) {
    if (format == OutputFormat::kJson) return std::make_unique<JsonRenderer>(exact, sink);
    return std::make_unique<TextRenderer>(exact, sink);
}

std::string format_time(std::int64_t seconds, bool iso) {
    const CivilTime time = civil_from_seconds(seconds);
    char text[40];
    std::snprintf(text, sizeof text,
                  iso ? "%04d-%02u-%02uT%02u:%02u:%02uZ" : "%04d-%02u-%02u %02u:%02u:%02u UTC",
                  time.year, time.month, time.day, time.hour, time.minute, time.second);
    return text;
}

}  // namespace zivirozo::logs
