/*
 * Turns what a run reports into batches for the page, and turns rows the page hands back into one
 * JSON object. PageRun is the run's observer: event() and problem() append to separate buffers,
 * and flush() joins these into one text, empties them and delivers it. An input's last flush
 * therefore comes after the run has finished with that input. merge_overviews and export_events
 * read one JSON value a line and skip lines they cannot use. The text given to a deliver function
 * is a view of a buffer that is later reused or destroyed, so it must be used or copied before
 * that function returns.
 */
#include "page_run.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "zivirozo/logs/bundle.h"
#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/fields.h"
#include "zivirozo/logs/hex_data.h"
#include "zivirozo/logs/input.h"
#include "zivirozo/logs/session.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::web {
namespace {

logs::RunOptions page_options() {
    logs::RunOptions options;
    options.adapters = true;  // the page files every event by its adapter
    options.summary = true;   // and shows the tool's overview
    options.jobs = 1;         // the worker is one thread
    return options;
}

// Takes the tool's header line out of what the text renderer wrote for an
// event: the line before its text.
std::string_view header_line(const std::string& rendered) {
    // Without a newline, find gives npos and the whole text is taken. The view holds only until
    // `rendered` changes.
    return std::string_view(rendered).substr(0, rendered.find('\n'));
}

// The lines an event's text takes on the page, at least one: its lines end
// in CRLF, the last one may not.
std::uint64_t text_lines(std::string_view text) {
    // "a\r\nb" counts 2; "a\r\n" counts 1, as nothing follows its break; "" is raised from 0 to 1.
    // A lone \n is no break here.
    std::uint64_t lines = 0;
    std::size_t at = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string_view::npos;
         end = text.find("\r\n", at)) {
        ++lines;
        at = end + 2;
    }
    if (at < text.size()) ++lines;
    return std::max<std::uint64_t>(lines, 1);
}

// The names the tool's JSON gives the fields (fields.h).
std::string_view name_of(logs::SummaryField field) {
    return logs::field_row(field).name;
}
std::string_view name_of(logs::EventField field) {
    return logs::field_row(field).name;
}

using logs::EventField;
using logs::SummaryField;

}  // namespace

// A row's fields under the tool's JSON names; its times are seconds here, and
// also as the tool's table shows them.
void write_rows(JsonWriter& out, const std::vector<logs::SummaryRow>& rows) {
    out.begin_array();
    for (const logs::SummaryRow& row : rows) {
        out.begin_object();
        out.key(name_of(SummaryField::kComputer));
        out.string(row.computer);
        out.key(name_of(SummaryField::kAdapter));
        row.adapter ? out.string(*row.adapter) : out.null();
        out.key(name_of(SummaryField::kFamily));
        out.string(row.family);
        out.key(name_of(SummaryField::kEvent));
        // The kind is held in code page 1252 while the JSON is UTF-8; merge_overviews converts it
        // back when it reads a row.
        out.string(logs::cp1252_to_utf8(row.kind));
        out.key(name_of(SummaryField::kCount));
        out.number(row.count);
        out.key(name_of(SummaryField::kFirstSeen));
        out.number(row.first_seen);
        out.key(name_of(SummaryField::kLastSeen));
        out.number(row.last_seen);
        // As the tool's table shows them: "2024-03-01 08:09:13".
        out.key("first_text");
        // Nineteen characters reach to the end of the seconds; whatever format_time puts after
        // them is cut.
        out.string(logs::format_time(row.first_seen, false).substr(0, 19));
        out.key("last_text");
        out.string(logs::format_time(row.last_seen, false).substr(0, 19));
        out.end_object();
    }
    out.end_array();
}

void merge_overviews(std::string_view lines, DeliverBatch deliver) {
    logs::Summary summary;
    for (std::size_t at = 0; at < lines.size();) {
        // A last line without a newline ends at the text's size; `at` then becomes size + 1, which
        // ends the loop.
        const std::size_t end = std::min(lines.find('\n', at), lines.size());
        const std::string_view line = lines.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        // The row is added only after its last field was read, so a line that does not parse,
        // lacks a name or holds a value of the wrong type leaves nothing half merged.
        try {
            const nlohmann::json row = nlohmann::json::parse(line);
            logs::SummaryRow merged;
            // at() throws for a missing name, which the catch below turns into a skipped line;
            // operator[] on a const object gives no such promise.
            auto field = [&row](SummaryField field) -> const nlohmann::json& {
                return row.at(std::string(name_of(field)));
            };
            merged.computer = field(SummaryField::kComputer).get<std::string>();
            if (!field(SummaryField::kAdapter).is_null())
                merged.adapter = field(SummaryField::kAdapter).get<std::string>();
            merged.family = field(SummaryField::kFamily).get<std::string>();
            merged.kind = logs::utf8_to_cp1252(field(SummaryField::kEvent).get<std::string>());
            merged.count = field(SummaryField::kCount).get<std::uint64_t>();
            merged.first_seen = field(SummaryField::kFirstSeen).get<std::int64_t>();
            merged.last_seen = field(SummaryField::kLastSeen).get<std::int64_t>();
            // first_text and last_text are not read from the line: write_rows makes them again
            // from the merged seconds.
            summary.add(merged);
        } catch (const nlohmann::json::exception&) {
            continue;  // not a row of the page's
        }
    }
    JsonWriter out;
    out.begin_object();
    out.key("overview");
    write_rows(out, summary.rows());
    out.end_object();
    deliver(out.text());
}

// Members are built in the order the class declares them, so header_ exists before headers_ is
// made to write into it. run_ receives this object before events_ and the other buffers declared
// after it are built, so it must not report anything from its constructor.
PageRun::PageRun(DeliverBatch deliver)
    : deliver_(deliver),
      headers_(logs::make_renderer(logs::OutputFormat::kText, false, header_)),
      run_(page_options(), *this) {}

void PageRun::read_input(std::string_view name, logs::ByteSource& input) {
    // An input that cannot tell its size counts as 0, and its last batch then gives 0 for both
    // done and total.
    const std::uint64_t size = input.size().value_or(0);
    run_.read_input(name, input);
    flush(size, size, logs::format_name(run_.input_format()), true);
}

void PageRun::begin_steps(std::string_view name, logs::LogFormat format) {
    run_.begin_input(name, format);
}

void PageRun::end_steps(std::uint64_t size) {
    // Ends the input before the flush, because the last batch carries its counts and outcome.
    run_.end_input();
    flush(size, size, logs::format_name(run_.input_format()), true);
}

void PageRun::decode_pasted(const PastedEvent& pasted) {
    run_.begin_input({});
    logs::LogEvent fields;
    fields.source = pasted.source;
    fields.event_id = pasted.event_id;
    fields.event_type = logs::event_type::kError;
    fields.strings = pasted.strings;
    // When nothing was decoded and the outcome still reads complete, the page would get an empty
    // answer with no reason, so a note is added. It goes straight to this object's problem(), past
    // the run, and so changes none of the run's counts.
    const bool decoded = run_.decode_hex(pasted.hex, logs::PlacePart::kPasted, fields);
    if (!decoded && run_.input_counts().outcome() == logs::Outcome::kComplete)
        problem({logs::ProblemKind::kNote, {}, {}, {}, std::string(logs::not_taken_note())});
    run_.end_input();
    flush(0, 0, {}, true);
}

void PageRun::bundle_problem(std::string_view name, std::uint64_t members, std::string_view what) {
    // The problem goes through the run, which keeps the counts; the flush is not marked last, so
    // the batch has no counts, format or outcome.
    run_.input_problem(name, logs::bundle_problem_kind(members), {}, what);
    flush(0, 0, {}, false);
}

void PageRun::event(const logs::RunEvent& decoded) {
    const logs::LogEvent& event = decoded.record.event;
    // Emptied first, so that the first line taken from header_ below is this event's and not the
    // previous one's.
    header_.text().clear();
    headers_->decoded(decoded.record, {});
    // What the page lists and filters by goes in the batch's JSON; the rest,
    // which it needs only for an event it shows, searches or exports, in the
    // batch's details.
    JsonWriter& details = details_;
    details.begin_array();
    // The place of the bracket just written, past any comma before it. If the first event's
    // details take 40 bytes, they are at 0 with size 40; the comma is byte 40, and the second
    // event's start at 41. These are bytes, not characters, counted from the start of this batch's
    // details.
    const std::size_t detail_at = details.text().size() - 1;
    details.string(event.source);
    details.string(event.computer);
    details.begin_array();
    for (const std::string& text : event.strings) details.string(text);
    details.end_array();
    details.hex(event.data);
    details.string(logs::cp1252_to_utf8(decoded.text));
    details.end_array();

    JsonWriter& out = events_;
    out.begin_object();
    // A pasted event has no file, record number or time.
    const bool pasted = decoded.record.file.empty();
    // All 64 bits of an .evtx identifier; the page's numbers hold it exactly
    // up to 2^53.
    out.key(name_of(EventField::kRecord));
    pasted ? out.null() : out.number(event.record_number);
    out.key(name_of(EventField::kRecovered));
    out.boolean(decoded.record.recovered);
    out.key(name_of(EventField::kTime));
    pasted ? out.null() : out.number(event.time_generated);
    out.key(name_of(EventField::kTimeWritten));
    pasted ? out.null() : out.number(event.time_written);
    out.key(name_of(EventField::kEventId));
    out.number(event.event_id);
    out.key("lines");
    out.number(text_lines(decoded.text));
    out.key("header");
    out.string(header_line(header_.text()));
    out.key(name_of(EventField::kFamily));
    out.string(decoded.family);
    // The adapter is dereferenced once to reach the optional and again for its name; an empty
    // optional is written as null.
    out.key(name_of(EventField::kAdapter));
    *decoded.adapter ? out.string(**decoded.adapter) : out.null();
    out.key(name_of(EventField::kKind));
    // event_kind gets the text as it was decoded, in code page 1252; only its answer is converted.
    out.string(logs::cp1252_to_utf8(logs::event_kind(decoded.text, logs::event_word(event))));
    out.key("detail_at");
    // std::size_t need not be the same type as one of number()'s overloads, so the type is named
    // to keep the call from being ambiguous.
    out.number(std::uint64_t{detail_at});
    out.key("detail_size");
    out.number(std::uint64_t{details.text().size() - detail_at});
    out.end_object();
}

// Only appends to problems_; the page sees it with the next flush.
void PageRun::problem(const logs::Problem& problem) {
    problems_.begin_object();
    problems_.key("kind");
    problems_.string(logs::problem_kind_name(problem.kind));
    problems_.key("effect");
    problems_.string(logs::effect_name(problem.effect()));
    problems_.key("where");
    problems_.string(logs::place_text(problem.place));
    const std::pair<std::string_view, const std::optional<std::uint64_t>*> numbers[] = {
        {"offset", &problem.place.offset},
        {"chunk", &problem.place.chunk},
        {"record", &problem.place.record},
    };
    for (const auto& [name, number] : numbers) {
        // Tests whether the number is present, not its value: an offset of 0 is written, while an
        // absent one leaves its key out.
        if (!*number) continue;
        problems_.key(name);
        problems_.number(**number);
    }
    problems_.key("what");
    problems_.string(problem.what);
    problems_.end_object();
}

// Each batch costs the page a message and a parse: they are sent once a
// batch has grown, or once another fiftieth of the input was read.
void PageRun::progress(std::uint64_t done, std::uint64_t total) {
    constexpr std::size_t kBatchText = 1024 * 1024;
    // For an input of 100,000,000 bytes the step is 2,000,000. Under 50 bytes the division gives
    // 0, which no unsigned difference is below, so each call sends a batch. The size test looks at
    // events_ alone, not at the details or problems.
    if (events_.text().size() < kBatchText && done - flushed_ < total / 50) return;
    flushed_ = done;
    flush(done, total, {}, false);
}

void PageRun::flush(std::uint64_t done, std::uint64_t total, std::string_view format, bool last) {
    batch_.clear();
    batch_.begin_object();
    batch_.key("events");
    batch_.begin_array();
    // events_ already holds its objects with commas between them, so its text goes in raw, past
    // separate(); an empty buffer gives []. end_array() then marks the object as not empty, so the
    // next key gets its comma. The problems are joined the same way.
    batch_.text() += events_.text();
    batch_.end_array();
    batch_.key("problems");
    batch_.begin_array();
    batch_.text() += problems_.text();
    batch_.end_array();
    // The input's overview so far, so that a cancelled input keeps its part.
    batch_.key("summary");
    write_rows(batch_, run_.input_summary().rows());
    batch_.key("done");
    batch_.number(done);
    batch_.key("total");
    batch_.number(total);
    if (last) {
        const logs::Counts& counts = run_.input_counts();
        batch_.key("format");
        batch_.string(format);
        batch_.key("counts");
        batch_.begin_object();
        const std::pair<std::string_view, std::uint64_t> rows[] = {
            {"read", counts.read},
            {"recovered", counts.recovered},
            {"decoded", counts.decoded},
            {"skipped", counts.skipped},
            {"unreadable", counts.unreadable},
            {"not_read", counts.not_read},
            {"duplicates", counts.duplicates},
        };
        for (const auto& [name, value] : rows) {
            batch_.key(name);
            batch_.number(value);
        }
        batch_.end_object();
        // The counts as the tool says them, where duplicates were read before too.
        batch_.key("counts_text");
        batch_.string(logs::counts_text(counts, false, run_.duplicates_origin(), 0));
        // What the input's answer is worth, as every front names it.
        batch_.key("outcome");
        batch_.string(logs::outcome_name(counts.outcome()));
    }
    batch_.end_object();
    // JsonWriter escapes newlines inside strings, so the first raw newline in the batch is this
    // one, and the details begin right after it.
    batch_.text() += '\n';
    batch_.text() += details_.text();
    // clear() also resets the comma state, so the next batch's first object has no comma before
    // it, and detail_at starts from 0 again. All three must be emptied together, since events_
    // holds offsets into details_.
    events_.clear();
    details_.clear();
    problems_.clear();
    deliver_(batch_.text());
}

namespace {

// Renders every event the run hands on.
class ExportObserver final : public logs::RunObserver {
  public:
    explicit ExportObserver(logs::Renderer& renderer) : renderer_(renderer) {}
    void event(const logs::RunEvent& event) override {
        // An event the run could not decode has no text to render and is left out of the export.
        if (event.decoded) renderer_.decoded(event.record, event.text);
    }
    // Problems and progress have no place in an export, which holds only rendered events.
    void problem(const logs::Problem&) override {}
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return false; }

  private:
    // Not owned: the renderer must outlive this observer, as it does in export_events, where it is
    // declared first.
    logs::Renderer& renderer_;
};

// Reads one row the page handed back. A row of the wrong shape, or whose hex does not parse, gives
// nullopt; a value of the wrong type throws a json exception, which the caller catches. The three
// output arguments may already be set when it fails, so they count only if an event is returned.
std::optional<logs::LogEvent> event_of(const nlohmann::json& row, std::size_t& input,
                                       bool& recovered, bool& pasted) {
    if (!row.is_array() || row.size() != 10) return std::nullopt;
    logs::LogEvent event;
    input = row[0].get<std::size_t>();
    // A null record is the only mark of a pasted event; null times just leave the event's
    // defaults.
    pasted = row[1].is_null();
    if (!pasted) event.record_number = row[1].get<std::uint64_t>();
    recovered = row[2].get<bool>();
    if (!row[3].is_null()) event.time_generated = row[3].get<std::int64_t>();
    if (!row[4].is_null()) event.time_written = row[4].get<std::int64_t>();
    event.source = row[5].get<std::string>();
    event.computer = row[6].get<std::string>();
    event.event_id = row[7].get<std::uint32_t>();
    event.event_type = logs::event_type::kError;
    event.strings = row[8].get<std::vector<std::string>>();
    auto data = logs::parse_hex_data(row[9].get<std::string>());
    // The parser answers with a variant; anything but bytes means the hex was not taken.
    if (!std::holds_alternative<logs::Bytes>(data)) return std::nullopt;
    event.data = std::move(std::get<logs::Bytes>(data));
    return event;
}

}  // namespace

void export_events(bool json, const std::vector<std::string>& names, std::string_view lines,
                   DeliverBatch deliver) {
    // Each object below refers to the one before: the renderer writes to the sink, the observer
    // calls the renderer and the run reports to the observer. The order of declaration keeps each
    // alive for as long as it is used.
    logs::StringSink sink;
    const std::unique_ptr<logs::Renderer> renderer = logs::make_renderer(
        json ? logs::OutputFormat::kJson : logs::OutputFormat::kText, false, sink);
    ExportObserver observer(*renderer);
    logs::Run run(page_options(), observer);
    // Stands for no input begun yet; the range check below keeps a row's index from ever equalling
    // it.
    std::size_t current = SIZE_MAX;
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = std::min(lines.find('\n', at), lines.size());
        const std::string_view line = lines.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        std::size_t input = 0;
        bool recovered = false;
        bool pasted = false;
        std::optional<logs::LogEvent> event;
        try {
            event = event_of(nlohmann::json::parse(line), input, recovered, pasted);
        } catch (const nlohmann::json::exception&) {
            continue;  // not a line of the page's: nothing to render
        }
        // Must come before names[input] is read; a row that names an unknown input is dropped like
        // an unreadable one.
        if (!event || input >= names.size()) continue;
        // Inputs change as the rows do: for rows of inputs 0, 0, 1 the run begins 0, ends it at
        // the third row and begins 1. Rows of one input should stand together, since an index that
        // comes back is begun anew.
        if (input != current) {
            if (current != SIZE_MAX) run.end_input();
            current = input;
            if (names.size() > 1) renderer->begin_input(names[input]);
            run.begin_input(names[input]);
        }
        // Both calls report back through the observer, which renders into the sink; only an event
        // from a file carries the recovered mark.
        if (pasted)
            run.decode_given(*event);
        else
            run.decode_event(*event, recovered);
    }
    nlohmann::json out;
    out["export"] = sink.text();
    // Compact, with text outside ASCII left as it is. The replace handler puts U+FFFD for bytes
    // that are not valid UTF-8, where the default would throw and lose the whole export.
    deliver(out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace zivirozo::web
