#include "zivirozo/logs/render.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

#include "json_text.h"
#include "line_ends.h"
#include "logs/base/calendar.h"
#include "zivirozo/logs/control_escapes.h"
#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/fields.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {
namespace {

// The library's text as the user reads it, appended to `out`: UTF-8 with the
// platform's line ends, control characters escaped for a terminal. `scratch`
// holds the UTF-8 before its escapes.
void append_readable(std::string_view text, bool exact, std::string& scratch, std::string& out) {
    if (exact) {
        out += text;
        return;
    }
    scratch.clear();
    append_utf8_with_line_ends(text, scratch);
    append_escaped_controls(scratch, out);
}

std::string readable(std::string_view text, bool exact) {
    std::string out, scratch;
    append_readable(text, exact, scratch, out);
    return out;
}

// "2024-03-01 08:09:13", the column being headed "(UTC)".
std::string table_time(std::int64_t seconds) {
    std::string text = format_time(seconds, false);
    return text.substr(0, text.size() - 4);
}

// "2024-03-01T08:09:13Z" (iso) or "2024-03-01 08:09:13 UTC" appended to a
// line, as format_time(seconds, iso) gives it. The date is worked out once a
// day of the log: a log's records come in the order of their times.
class TimeText {
  public:
    // The most bytes write() takes: a time past the years of four digits
    // (the sign and twelve digits of the year at most) included.
    static constexpr std::size_t kRoom = 48;

    void append(std::string& out, std::int64_t seconds, bool iso) {
        char text[kClock];
        if (!clock(seconds, iso, text)) {
            out += format_time(seconds, iso);
            return;
        }
        out.append(text, sizeof text);
        out += zone(iso);
    }

    // Written at `out`, which has kRoom bytes; the end.
    char* write(char* out, std::int64_t seconds, bool iso) {
        char text[kClock];
        if (!clock(seconds, iso, text)) {
            const std::string far = format_time(seconds, iso);
            const std::size_t size = std::min(far.size(), kRoom);
            std::memcpy(out, far.data(), size);
            return out + size;
        }
        std::memcpy(out, text, sizeof text);
        out += sizeof text;
        if (iso) {
            *out = 'Z';
            return out + 1;
        }
        std::memcpy(out, " UTC", 4);
        return out + 4;
    }

  private:
    // "2024-03-01T08:09:13" or "2024-03-01 08:09:13", before the zone.
    static constexpr std::size_t kClock = 19;

    static std::string_view zone(bool iso) { return iso ? "Z" : " UTC"; }

    // The date and time of day in `text`; false for a time format_time
    // writes in full.
    bool clock(std::int64_t seconds, bool iso, char (&text)[kClock]) {
        constexpr std::int64_t kDay = 86400;
        // Far past the years of four digits, and away from the ends of the
        // type, where the division below could overflow.
        constexpr std::int64_t kFar = std::int64_t{1} << 50;
        if (seconds < -kFar || seconds > kFar) return false;
        // A record's two times are most often the same second, and a log's
        // records come many to a minute: within the minute of the last time
        // written, only the seconds' digits are new.
        if (last_ && iso == last_iso_ && seconds >= last_minute_ && seconds - last_minute_ < 60) {
            const auto second = static_cast<unsigned>(seconds - last_minute_);
            std::memcpy(text, last_clock_, kClock - 2);
            text[kClock - 2] = static_cast<char>('0' + second / 10);
            text[kClock - 1] = static_cast<char>('0' + second % 10);
            return true;
        }
        const std::int64_t day = seconds >= 0 ? seconds / kDay : -((kDay - 1 - seconds) / kDay);
        if (!known_ || day != day_) learn(day * kDay, day);
        if (!four_digits_) return false;
        const auto in_day = static_cast<unsigned>(seconds - day * kDay);
        const unsigned hour = in_day / 3600, minute = in_day / 60 % 60, second = in_day % 60;
        const char clock[kClock] = {date_[0],
                                    date_[1],
                                    date_[2],
                                    date_[3],
                                    '-',
                                    date_[4],
                                    date_[5],
                                    '-',
                                    date_[6],
                                    date_[7],
                                    iso ? 'T' : ' ',
                                    static_cast<char>('0' + hour / 10),
                                    static_cast<char>('0' + hour % 10),
                                    ':',
                                    static_cast<char>('0' + minute / 10),
                                    static_cast<char>('0' + minute % 10),
                                    ':',
                                    static_cast<char>('0' + second / 10),
                                    static_cast<char>('0' + second % 10)};
        std::memcpy(text, clock, kClock);
        std::memcpy(last_clock_, clock, kClock);
        last_ = true;
        last_minute_ = seconds - second;
        last_iso_ = iso;
        return true;
    }

    void learn(std::int64_t midnight, std::int64_t day) {
        const CivilTime time = civil_from_seconds(midnight);
        known_ = true;
        day_ = day;
        four_digits_ = time.year >= 0 && time.year <= 9999;
        if (!four_digits_) return;
        const auto year = static_cast<unsigned>(time.year);
        const char date[] = {
            static_cast<char>('0' + year / 1000),     static_cast<char>('0' + year / 100 % 10),
            static_cast<char>('0' + year / 10 % 10),  static_cast<char>('0' + year % 10),
            static_cast<char>('0' + time.month / 10), static_cast<char>('0' + time.month % 10),
            static_cast<char>('0' + time.day / 10),   static_cast<char>('0' + time.day % 10)};
        std::copy(std::begin(date), std::end(date), date_);
    }

    bool known_ = false;
    std::int64_t day_ = 0;
    bool four_digits_ = false;
    char date_[8] = {};
    // The minute of the last time clock() worked out, and that time's text.
    bool last_ = false;
    std::int64_t last_minute_ = 0;
    bool last_iso_ = false;
    char last_clock_[kClock] = {};
};

// "00" to "FF": the event ID's hex in the header, a byte at a time.
constexpr std::array<char, 512> make_hex_pairs() {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::array<char, 512> pairs{};
    for (std::size_t b = 0; b < 256; ++b) {
        pairs[2 * b] = kDigits[b >> 4];
        pairs[2 * b + 1] = kDigits[b & 0xF];
    }
    return pairs;
}
constexpr std::array<char, 512> kHexPairs = make_hex_pairs();

class TextRenderer : public Renderer {
  public:
    TextRenderer(bool exact, TextSink& stream) : exact_(exact), stream_(stream) {}

    void begin_input(std::string_view name) override {
        stream_.write("==> ");
        stream_.write(shown(name));
        stream_.write(" <==");
        stream_.write(line_end());
    }

    // Each record is written into one buffer that lives as long as the
    // renderer, and leaves in one write.
    void decoded(const RecordView& record, std::string_view text) override {
        header(record);
        line_ += line_end();
        append_readable(text, exact_, scratch_, line_);
        line_ += line_end();
        stream_.write(line_);
    }

    void not_decoded(const RecordView& record) override {
        header(record);
        line_ += ": not an adapter event";
        line_ += line_end();
        stream_.write(line_);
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

    // Text of the log (UTF-8) as shown() gives it, appended to line_.
    void append_shown(std::string_view utf8) {
        if (exact_)
            append_utf8_as_cp1252(utf8, line_);
        else
            append_escaped_controls(utf8, line_);
    }

    // The record's header line, into line_: its fixed pieces written by
    // pointer into room on the stack, the source's text appended between.
    void header(const RecordView& record) {
        const LogEvent& event = record.event;
        // "Record " and 20 digits, ", " and a time, ", ".
        char head[7 + 20 + 2 + TimeText::kRoom + 2];
        char* at = head;
        if (record.file.empty()) {
            at = put(at, "Event data");
        } else {
            at = put(at, "Record ");
            at = std::to_chars(at, at + 20, event.record_number).ptr;
            at = put(at, ", ");
            at = times_.write(at, event.time_generated, false);
        }
        at = put(at, ", ");
        line_.assign(head, at);
        append_shown(event.source);
        if (!record.decoded_as.empty()) {
            line_ += " (as ";
            line_ += record.decoded_as;
            line_ += ')';
        }
        // ", event " and 5 digits, " (0x" and 8 digits, ")", ", recovered".
        char tail[8 + 5 + 4 + 8 + 1 + 11];
        at = put(tail, ", event ");
        at = std::to_chars(at, at + 5, event.event_id & 0xFFFF).ptr;
        at = put(at, " (0x");
        for (int shift = 24; shift >= 0; shift -= 8) {
            std::memcpy(at, &kHexPairs[2 * (event.event_id >> shift & 0xFF)], 2);
            at += 2;
        }
        *at++ = ')';
        if (record.recovered) at = put(at, ", recovered");
        line_.append(tail, at);
    }

    template <std::size_t N>
    static char* put(char* at, const char (&text)[N]) {
        std::memcpy(at, text, N - 1);
        return at + N - 1;
    }

    bool exact_;
    TextSink& stream_;
    // Kept from record to record, so that their room is reused.
    std::string line_, scratch_;
    TimeText times_;
};

// Each event and summary row is written member by member, in the order of
// the field tables (fields.h), into one line buffer that lives as long as the
// renderer, and leaves in one write; an event straight into the sink's room
// where the sink lends one.
class JsonRenderer : public Renderer {
  public:
    JsonRenderer(bool exact, TextSink& stream) : exact_(exact), stream_(stream) {}

    void begin_input(std::string_view) override {}

    void decoded(const RecordView& record, std::string_view text) override {
        // JSON is UTF-8 whatever is asked; --crlf keeps the CRLF line ends.
        write_event(values_.read(record, true, text, exact_));
    }

    void not_decoded(const RecordView& record) override {
        write_event(values_.read(record, false, {}, exact_));
    }

    void summary(std::string_view input, const std::vector<SummaryRow>& rows,
                 SummaryScope scope) override {
        const RowValues values{input, scope};
        for (const SummaryRow& row : rows) {
            line_.clear();
            JsonObjectWriter object(line_);
            for (const SummaryFieldRow& field : kSummaryFields)
                (this->*kSummaryWriters[static_cast<std::size_t>(field.field)])(object, field.name,
                                                                                row, values);
            object.end();
            line_ += '\n';
            stream_.write(line_);
        }
    }

  private:
    // What a summary row's members need beside the row.
    struct RowValues {
        std::string_view input;
        SummaryScope scope;
    };
    using SummaryWriter = void (JsonRenderer::*)(JsonObjectWriter&, std::string_view,
                                                 const SummaryRow&, const RowValues&);

    void append_quoted_time(std::string& out, std::int64_t seconds) {
        out += '"';
        times_.append(out, seconds, true);
        out += '"';
    }

    // The separator, the quoted name and its colon of a member, laid out at
    // compile time.
    struct MemberHead {
        char text[32] = {};
        std::size_t size = 0;
    };
    static constexpr MemberHead member_head(std::string_view name) {
        MemberHead head;
        head.text[head.size++] = ',';
        head.text[head.size++] = '"';
        for (const char c : name) head.text[head.size++] = c;
        head.text[head.size++] = '"';
        head.text[head.size++] = ':';
        return head;
    }

    // The fields are walked at compile time: each row's type picks its
    // writer, and what the row says of presence and nulls folds into the
    // code. The line's room is worked out first, then every member is
    // written into it with no check of capacity; each member starts with a
    // comma, and the first one's becomes the brace.
    void write_event(const EventValues& values) {
        std::size_t room = 3;  // "{}" and the line end
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((room += field_room<I>(values)), ...);
        }
        (std::make_index_sequence<kEventFieldCount>{});
        // Into the sink's own room where it lends one, else into the line
        // buffer, which is grown only so that its room is reused.
        char* lent = stream_.room(room);
        if (!lent && line_.size() < room) line_.resize(room);
        char* const start = lent ? lent : line_.data();
        char* at = start;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((at = write_field<I>(at, values)), ...);
        }
        (std::make_index_sequence<kEventFieldCount>{});
        if (at == start)
            *at++ = '{';
        else
            *start = '{';
        *at++ = '}';
        *at++ = '\n';
        const auto size = static_cast<std::size_t>(at - start);
        if (lent)
            stream_.commit(size);
        else
            stream_.write(std::string_view(start, size));
    }

    // The most bytes field I's member takes.
    template <std::size_t I>
    std::size_t field_room(const EventValues& values) {
        constexpr EventFieldRow field = kEventFields[I];
        static_assert(field.name.size() + 4 <= sizeof MemberHead::text);
        constexpr std::size_t head = field.name.size() + 4;
        if (!values.has(field)) return 0;
        if (values.is_null(field)) return head + 4;
        const FieldValue value = kEventFieldValues[I](values);
        if constexpr (field.field == EventField::kFile) {
            return head + file_json(value.text).size();
        } else if constexpr (field.type == FieldType::kText) {
            return head + json_string_room(value.text.size());
        } else if constexpr (field.type == FieldType::kInteger) {
            return head + 20;
        } else if constexpr (field.type == FieldType::kBoolean) {
            return head + 5;
        } else if constexpr (field.type == FieldType::kTime) {
            return head + 2 + TimeText::kRoom;
        } else if constexpr (field.type == FieldType::kTextList) {
            std::size_t room = head + 2;
            for (const std::string& text : value.texts) room += json_string_room(text.size()) + 1;
            return room;
        } else {
            return head + 2 + 2 * value.bytes.size();
        }
    }

    template <std::size_t I>
    char* write_field(char* at, const EventValues& values) {
        constexpr EventFieldRow field = kEventFields[I];
        if (!values.has(field)) return at;
        static constexpr MemberHead kHead = member_head(field.name);
        std::memcpy(at, kHead.text, kHead.size);
        at += kHead.size;
        if (values.is_null(field)) return copy(at, "null");
        const FieldValue value = kEventFieldValues[I](values);
        if constexpr (field.field == EventField::kFile) {
            return copy(at, file_json_);
        } else if constexpr (field.type == FieldType::kText) {
            return write_json_string(at, value.text);
        } else if constexpr (field.type == FieldType::kInteger) {
            return std::to_chars(at, at + 20, value.number).ptr;
        } else if constexpr (field.type == FieldType::kBoolean) {
            return copy(at, value.flag ? std::string_view("true") : std::string_view("false"));
        } else if constexpr (field.type == FieldType::kTime) {
            *at++ = '"';
            at = times_.write(at, value.seconds, true);
            *at++ = '"';
            return at;
        } else if constexpr (field.type == FieldType::kTextList) {
            *at++ = '[';
            for (std::size_t i = 0; i < value.texts.size(); ++i) {
                if (i > 0) *at++ = ',';
                at = write_json_string(at, value.texts[i]);
            }
            *at++ = ']';
            return at;
        } else {
            *at++ = '"';
            at = write_hex_digits(at, value.bytes);
            *at++ = '"';
            return at;
        }
    }

    static char* copy(char* at, std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        return at + text.size();
    }

    // Every record of an input names the same file: it is escaped once.
    const std::string& file_json(std::string_view file) {
        if (file != file_) {
            file_ = file;
            file_json_.clear();
            append_json_string(file_json_, file_);
        }
        return file_json_;
    }

    // Each summary field's value, in the order of SummaryField.
    void row_adapter(JsonObjectWriter& out, std::string_view name, const SummaryRow& row,
                     const RowValues&) {
        if (row.adapter)
            out.string(name, *row.adapter);
        else
            out.null(name);
    }
    void row_computer(JsonObjectWriter& out, std::string_view name, const SummaryRow& row,
                      const RowValues&) {
        out.string(name, row.computer);
    }
    void row_count(JsonObjectWriter& out, std::string_view name, const SummaryRow& row,
                   const RowValues&) {
        out.number(name, row.count);
    }
    void row_event(JsonObjectWriter& out, std::string_view name, const SummaryRow& row,
                   const RowValues&) {
        kind_.clear();
        append_cp1252_as_utf8(row.kind, kind_);
        out.string(name, kind_);
    }
    void row_family(JsonObjectWriter& out, std::string_view name, const SummaryRow& row,
                    const RowValues&) {
        out.string(name, row.family);
    }
    void row_first_seen(JsonObjectWriter& out, std::string_view name, const SummaryRow& row,
                        const RowValues&) {
        append_quoted_time(out.raw(name), row.first_seen);
    }
    void row_last_seen(JsonObjectWriter& out, std::string_view name, const SummaryRow& row,
                       const RowValues&) {
        append_quoted_time(out.raw(name), row.last_seen);
    }
    // Scripts pick the rows over everything read without counting inputs.
    void row_scope(JsonObjectWriter& out, std::string_view name, const SummaryRow&,
                   const RowValues& values) {
        out.string(name, values.scope == SummaryScope::kAllInputs ? "all" : "input");
    }
    void row_summary_of(JsonObjectWriter& out, std::string_view name, const SummaryRow&,
                        const RowValues& values) {
        out.string(name, values.input);
    }
    static constexpr SummaryWriter kSummaryWriters[] = {
        &JsonRenderer::row_adapter,   &JsonRenderer::row_computer, &JsonRenderer::row_count,
        &JsonRenderer::row_event,     &JsonRenderer::row_family,   &JsonRenderer::row_first_seen,
        &JsonRenderer::row_last_seen, &JsonRenderer::row_scope,    &JsonRenderer::row_summary_of,
    };
    static_assert(std::size(kSummaryWriters) == std::size(kSummaryFields));

    bool exact_;
    TextSink& stream_;
    EventValueReader values_;
    // Kept from line to line, so that their room is reused.
    std::string line_, kind_;
    std::string file_, file_json_;
    TimeText times_;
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
