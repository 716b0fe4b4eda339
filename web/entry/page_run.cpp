#include "page_run.h"

#include <optional>
#include <string>
#include <variant>

#include "common/text_encoding.h"
#include "logs/record_builder.h"
#include "reader_table.h"
#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/hex_data.h"
#include "zivirozo/logs/input.h"
#include "zivirozo/zivirozo.h"

namespace zivirozo::web {
namespace {

int ZIVIROZO_CALL append_piece(void* context, const char* text, size_t length) {
    static_cast<std::string*>(context)->append(text, length);
    return 1;
}

}  // namespace

void PageRun::read_input(logs::ByteSource& input) {
    std::uint8_t head[logs::kRecognisedHead];
    const std::size_t got = input.read_at(0, head);
    const std::uint64_t size = input.size().value_or(0);
    const logs::LogFormat format = logs::recognise(std::span<const std::uint8_t>(head, got));
    if (!input.error().empty())
        unreadable("cannot read", input.error());
    else if (got == 0)
        unreadable({}, "empty file");
    else
        dispatch(input, format);
    flush(size, size, format_name(format), true);
}

void PageRun::dispatch(logs::ByteSource& input, logs::LogFormat format) {
    for (const Reader& reader : readers()) {
        if (reader.format == format) {
            reader.read(input, *this);
            return;
        }
    }
    if (format == logs::LogFormat::kUnknown)
        unreadable("offset 0x0", "not an event log (.evtx, .evt) nor ANSI event log records");
    else
        unreadable(format_name(format), "this build of the page cannot read this format yet");
}

void PageRun::decode_pasted(const PastedEvent& pasted) {
    const auto parsed = logs::parse_hex_data(pasted.hex);
    if (const logs::HexError* error = std::get_if<logs::HexError>(&parsed)) {
        unreadable(error->where, error->what);
    } else {
        logs::LogEvent event;
        event.source = pasted.source;
        event.event_id = pasted.event_id;
        event.event_type = logs::event_type::kError;
        event.strings = pasted.strings;
        event.data = std::get<logs::Bytes>(parsed);
        ++counts_.read;
        if (!decode(event, {}, false, false))
            note(
                "the event was not decoded: the library takes controller errors (event ID "
                "low word 11) of the sources Halvoren and Tessvik only");
    }
    flush(0, 0, {}, true);
}

void PageRun::record(const logs::InputRecord& record) {
    ++counts_.read;
    if (record.recovered) ++counts_.recovered;
    decode(record.event, record.ansi_record, record.recovered, true);
}

bool PageRun::decode(const logs::LogEvent& event, std::span<const std::uint8_t> ansi_record,
                     bool recovered, bool from_log) {
    // The other records, most of a log, are not laid out for the library at all.
    const bool controller_error = logs::is_controller_error(event);
    if (controller_error && ansi_record.empty()) {
        logs::build_ansi_record(event, event.source, record_);
        ansi_record = record_;
    }
    text_.clear();
    if (!controller_error ||
        zivirozo_decode(ansi_record.data(), ansi_record.size(), append_piece, &text_) == 0) {
        ++counts_.skipped;
        return false;
    }
    ++counts_.decoded;

    JsonWriter& out = events_;
    out.begin_object();
    out.key("record");
    from_log ? out.number(event.record_number) : out.null();
    out.key("recovered");
    out.boolean(recovered);
    out.key("time");
    from_log ? out.number(event.time_generated) : out.null();
    out.key("time_written");
    from_log ? out.number(event.time_written) : out.null();
    out.key("source");
    out.string(event.source);
    out.key("computer");
    out.string(event.computer);
    out.key("event_id");
    out.number(event.event_id);
    const std::optional<std::uint32_t> word = logs::event_word(event);
    out.key("event_code");
    word ? out.number(*word >> 16) : out.null();
    out.key("event_parameter");
    word ? out.number(*word & 0xFFFF) : out.null();
    out.key("strings");
    out.begin_array();
    for (const std::string& text : event.strings) out.string(text);
    out.end_array();
    out.key("data");
    out.hex(event.data);
    out.key("text");
    out.string(logs::cp1252_to_utf8(text_));
    // Filed as the tool's summary and filters file it.
    out.key("adapter");
    const std::optional<std::string> adapter = logs::adapter_name(event);
    adapter ? out.string(*adapter) : out.null();
    out.key("kind");
    out.string(logs::cp1252_to_utf8(logs::event_kind(text_)));
    out.end_object();
    return true;
}

void PageRun::unreadable(std::string_view where, std::string_view what) {
    ++counts_.unreadable;
    add_problem("unreadable", where, what);
}

void PageRun::note(std::string_view what) {
    add_problem("note", {}, what);
}

void PageRun::add_problem(std::string_view kind, std::string_view where, std::string_view what) {
    problems_.begin_object();
    problems_.key("kind");
    problems_.string(kind);
    problems_.key("where");
    problems_.string(where);
    problems_.key("what");
    problems_.string(what);
    problems_.end_object();
}

// Each batch costs the page a message and a parse: they are sent once a
// batch has grown, or once another fiftieth of the input was read.
void PageRun::progress(std::uint64_t done, std::uint64_t total) {
    constexpr std::size_t kBatchText = 1024 * 1024;
    if (events_.text().size() < kBatchText && done - flushed_ < total / 50) return;
    flushed_ = done;
    flush(done, total, {}, false);
}

bool PageRun::wants_details(const logs::LogEvent& event) const {
    return logs::is_controller_error(event);
}

void PageRun::flush(std::uint64_t done, std::uint64_t total, std::string_view format, bool last) {
    batch_.clear();
    batch_.begin_object();
    batch_.key("events");
    batch_.begin_array();
    batch_.text() += events_.text();
    batch_.end_array();
    batch_.key("problems");
    batch_.begin_array();
    batch_.text() += problems_.text();
    batch_.end_array();
    batch_.key("done");
    batch_.number(done);
    batch_.key("total");
    batch_.number(total);
    if (last) {
        batch_.key("format");
        batch_.string(format);
        batch_.key("counts");
        batch_.begin_object();
        const std::pair<std::string_view, std::uint64_t> counts[] = {
            {"read", counts_.read},
            {"recovered", counts_.recovered},
            {"decoded", counts_.decoded},
            {"skipped", counts_.skipped},
            {"unreadable", counts_.unreadable},
        };
        for (const auto& [name, value] : counts) {
            batch_.key(name);
            batch_.number(value);
        }
        batch_.end_object();
    }
    batch_.end_object();
    events_.clear();
    problems_.clear();
    deliver_(batch_.text());
}

}  // namespace zivirozo::web
