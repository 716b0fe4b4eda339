// What the page's worker calls. Each call delivers its findings to the
// worker's `postBatch` as UTF-8 JSON, in batches while it reads.
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "page_run.h"
#include "page_session.h"
#include "warm_up.h"
#include "worker_file_source.h"
#include "zivirozo/logs/bundle.h"
#include "zivirozo/logs/input.h"
#include "zivirozo/logs/options.h"
#include "zivirozo/logs/stepped_read.h"

namespace {

EM_JS(void, deliver_to_worker, (const char* json, std::size_t size),
      { Module.postBatch(json, size); });

void deliver(std::string_view json) {
    deliver_to_worker(json.data(), json.size());
}

// Every input the page has read, as one session: it shows an event read
// again once, and ends its reading, as the tool does over several inputs.
zivirozo::web::PageSession& session() {
    static zivirozo::web::PageSession page;
    return page;
}

zivirozo::logs::DuplicateIndex& read_before() {
    return session().read_before();
}

// A file read a step at a time: the worker holds the bytes of one step
// between the calls that read it (see zivirozo_web_begin_steps).
struct SteppedInput {
    explicit SteppedInput(std::uint64_t size) : input(size), run(deliver) {
        run.share_duplicates(read_before());
    }
    zivirozo::web::WorkerFileSource input;
    zivirozo::web::PageRun run;
    std::unique_ptr<zivirozo::logs::SteppedRead> steps;
};

std::optional<SteppedInput>& stepped_input() {
    static std::optional<SteppedInput> input;
    return input;
}

std::optional<zivirozo::web::WarmUpLogs>& warm_up_logs() {
    static std::optional<zivirozo::web::WarmUpLogs> logs;
    return logs;
}

}  // namespace

extern "C" {

// The keys of the formats this build reads, as a JSON array.
EMSCRIPTEN_KEEPALIVE const char* zivirozo_web_formats() {
    static const std::string list = [] {
        zivirozo::web::JsonWriter out;
        out.begin_array();
        for (const zivirozo::logs::LogFormat format : zivirozo::logs::kLogFormats)
            if (zivirozo::logs::format_supported(format))
                out.string(zivirozo::logs::format_key(format));
        out.end_array();
        return out.text();
    }();
    return list.c_str();
}

// Reads the file the worker holds, `size` bytes (a double: sizes beyond 4
// GiB), named `name`.
EMSCRIPTEN_KEEPALIVE void zivirozo_web_read_file(double size, const char* name) {
    zivirozo::web::WorkerFileSource input(static_cast<std::uint64_t>(size));
    zivirozo::web::PageRun run(deliver);
    run.share_duplicates(read_before());
    run.read_input(name, input);
    session().input_ended(run.run());
}

// Reads a bundle's member that the page unpacked (see web/page/bundles.js),
// `size` bytes, as the tool reads a member: a stream of unknown length, its
// first kBundleHead bytes taken first (where the tool looks for a bundle in
// the bundle), each read whole or not at all. A member the bundle ends
// inside (`fail_at` >= 0) fails, saying `failure`, at the read that reaches
// past `fail_at` bytes, as the tool's archive library fails it.
EMSCRIPTEN_KEEPALIVE void zivirozo_web_read_member(double size, const char* name, double fail_at,
                                                   const char* failure) {
    zivirozo::web::WorkerFileSource file(static_cast<std::uint64_t>(size));
    const bool cut = fail_at >= 0;
    const auto fail = static_cast<std::uint64_t>(cut ? fail_at : 0);
    std::uint64_t at = 0;
    zivirozo::logs::StreamSource member(
        [&](std::span<std::uint8_t> out, std::string& error) -> std::size_t {
            if (cut && at + out.size() > fail) {
                error = failure;
                return 0;
            }
            const std::size_t got = file.read_at(at, out);
            if (got == 0 && !file.error().empty()) error = file.error();
            at += got;
            return got;
        });
    std::uint8_t head[zivirozo::logs::kBundleHead];
    member.read_at(0, head);
    zivirozo::web::PageRun run(deliver);
    run.share_duplicates(read_before());
    session().bundle_met();
    run.read_input(name, member);
    session().input_ended(run.run());
}

// A problem of a bundle the page unpacked (see web/page/bundles.js), met
// after `members` of its members, named `name`, saying `what`: counted as
// the tool counts a bundle's own problem.
EMSCRIPTEN_KEEPALIVE void zivirozo_web_bundle_problem(const char* name, double members,
                                                      const char* what) {
    zivirozo::web::PageRun run(deliver);
    session().bundle_met();
    run.bundle_problem(name, static_cast<std::uint64_t>(members), what);
    session().input_ended(run.run());
}

// The page was given `count` more files, picked or dropped together.
EMSCRIPTEN_KEEPALIVE void zivirozo_web_inputs_given(double count) {
    session().inputs_given(static_cast<std::uint64_t>(count));
}

// How the page's reading ends, over every input read so far, as the tool's
// does: delivers {"end": {...}} (see page_session.h).
EMSCRIPTEN_KEEPALIVE void zivirozo_web_end() {
    zivirozo::web::JsonWriter out;
    session().write_end(out);
    deliver(out.text());
}

// For a worker that can neither read the file itself nor wait for the page
// to hand it a part while the module reads: starts reading the file of
// `size` bytes, named `name`, in steps of about `step_bytes` where its
// format allows (see zivirozo/logs/stepped_read.h), so that the worker holds
// one step's bytes at a time, and the file's start. Returns 1 when it reads in steps
// (then zivirozo_web_step_start and _end, zivirozo_web_read_step while it
// gives 1, and zivirozo_web_end_steps), 0 when the file must be read whole.
EMSCRIPTEN_KEEPALIVE int zivirozo_web_begin_steps(double size, double step_bytes,
                                                  const char* name) {
    std::optional<SteppedInput>& read = stepped_input();
    read.emplace(static_cast<std::uint64_t>(size));
    read->steps = zivirozo::logs::plan_steps(read->input, read->run.sink(),
                                             static_cast<std::uint64_t>(step_bytes));
    if (!read->steps) {
        read.reset();
        return 0;
    }
    read->run.begin_steps(name, read->steps->format());
    return 1;
}

// The bytes the next step reads: where they start, and where they end.
EMSCRIPTEN_KEEPALIVE double zivirozo_web_step_start() {
    const std::optional<SteppedInput>& read = stepped_input();
    return read ? static_cast<double>(read->steps->next_step().start) : 0;
}

EMSCRIPTEN_KEEPALIVE double zivirozo_web_step_end() {
    const std::optional<SteppedInput>& read = stepped_input();
    return read ? static_cast<double>(read->steps->next_step().end) : 0;
}

// Reads the next step, whose bytes the worker holds now; 1 when another
// step follows.
EMSCRIPTEN_KEEPALIVE int zivirozo_web_read_step() {
    std::optional<SteppedInput>& read = stepped_input();
    return read && read->steps->read_step() ? 1 : 0;
}

// Ends the input read in steps, after its last step (or the one where the
// page could not read on).
EMSCRIPTEN_KEEPALIVE void zivirozo_web_end_steps() {
    std::optional<SteppedInput>& read = stepped_input();
    if (!read) return;
    read->steps->finish();
    read->run.end_steps(*read->input.size());
    session().input_ended(read->run.run());
    read.reset();
}

// Renders events the page shows, as the tool writes them (see
// export_events): `names` holds the inputs' names, each ended by a NUL.
EMSCRIPTEN_KEEPALIVE void zivirozo_web_export(int json, const char* names, std::size_t names_size,
                                              const char* lines, std::size_t lines_size) {
    std::vector<std::string> inputs;
    for (std::size_t at = 0; at < names_size;) {
        const std::string_view name(names + at, strnlen(names + at, names_size - at));
        inputs.emplace_back(name);
        at += name.size() + 1;
    }
    zivirozo::web::export_events(json != 0, inputs, std::string_view(lines, lines_size), deliver);
}

// One round of the warm-up: reads the module's own small logs, of `records`
// records each, written at the first round; see warm_up.h.
EMSCRIPTEN_KEEPALIVE void zivirozo_web_warm_up(std::uint32_t records) {
    std::optional<zivirozo::web::WarmUpLogs>& logs = warm_up_logs();
    if (!logs) logs.emplace(records);
    logs->read();
}

// Lets the warm-up's logs go.
EMSCRIPTEN_KEEPALIVE void zivirozo_web_end_warm_up() {
    warm_up_logs().reset();
}

// `strings`: the insertion strings, each ended by a NUL, `strings_size` bytes in all;
// `event_id`: as the tool's --event-id takes it, checked by its rule. An
// event ID it refuses is delivered as {"refused": {"option", "reason"}}, and
// nothing is decoded.
EMSCRIPTEN_KEEPALIVE void zivirozo_web_decode_data(const char* hex, const char* source,
                                                   const char* strings, std::size_t strings_size,
                                                   const char* event_id) {
    const zivirozo::logs::OptionRow& row = *zivirozo::logs::find_option("--event-id");
    if (const std::string why = zivirozo::logs::value_error(row, event_id); !why.empty()) {
        zivirozo::web::JsonWriter out;
        out.begin_object();
        out.key("refused");
        out.begin_object();
        out.key("option");
        out.string(row.name);
        out.key("reason");
        out.string(why);
        out.end_object();
        out.end_object();
        deliver(out.text());
        return;
    }
    zivirozo::web::PastedEvent pasted{hex, source, {}, *zivirozo::logs::parse_event_id(event_id)};
    for (std::size_t at = 0; at < strings_size;) {
        const std::string_view text(strings + at, strnlen(strings + at, strings_size - at));
        pasted.strings.emplace_back(text);
        at += text.size() + 1;
    }
    // An event given by hand is an input of the page's session, as the
    // tool's --data is of its.
    zivirozo::web::PageRun run(deliver);
    session().inputs_given(1);
    run.decode_pasted(pasted);
    session().input_ended(run.run());
}

// The times typed in the page's From and To boxes, checked and read as the
// tool's --since and --until (empty: none): delivers {"since": N or null,
// "until": N or null} in seconds, or {"refused": {"option", "reason"}} with
// the option as the page names it ("since", "until").
EMSCRIPTEN_KEEPALIVE void zivirozo_web_check_times(const char* since, const char* until) {
    std::vector<zivirozo::logs::GivenOption> given;
    for (const auto& [name, text] : {std::pair{"since", since}, std::pair{"until", until}})
        if (*text != '\0') given.push_back({zivirozo::logs::find_option(name), text});
    zivirozo::web::JsonWriter out;
    out.begin_object();
    try {
        const zivirozo::logs::RunOptions run =
            zivirozo::logs::run_options_from(given, zivirozo::logs::OptionSpelling::kKeywords);
        for (const auto& [name, seconds] :
             {std::pair{"since", run.filters.since}, std::pair{"until", run.filters.until}}) {
            out.key(name);
            if (seconds)
                out.number(*seconds);
            else
                out.null();
        }
    } catch (const zivirozo::logs::OptionError& error) {
        out.key("refused");
        out.begin_object();
        out.key("option");
        out.string(error.option());
        out.key("reason");
        out.string(error.reason());
        out.end_object();
    }
    out.end_object();
    deliver(out.text());
}

// Merges the overview rows of several inputs, one JSON object a line.
EMSCRIPTEN_KEEPALIVE void zivirozo_web_overview(const char* lines, std::size_t lines_size) {
    zivirozo::web::merge_overviews(std::string_view(lines, lines_size), deliver);
}

}  // extern "C"
