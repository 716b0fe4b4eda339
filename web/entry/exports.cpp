// What the page's worker calls. Each call delivers its findings to the
// worker's `postBatch` as UTF-8 JSON, in batches while it reads.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "logs/evtx/chunk.h"
#include "logs/evtx/chunk_ranges.h"
#include "page_run.h"
#include "warm_up.h"
#include "worker_file_source.h"
#include "zivirozo/logs/input.h"

namespace {

EM_JS(void, deliver_to_worker, (const char* json, std::size_t size),
      { Module.postBatch(json, size); });

void deliver(std::string_view json) {
    deliver_to_worker(json.data(), json.size());
}

// Every input the page has read: it shows an event read again once, as the
// tool does over several inputs.
zivirozo::logs::DuplicateIndex& read_before() {
    static zivirozo::logs::DuplicateIndex index;
    return index;
}

// A file read a range at a time: the worker holds one range of it between
// the calls that read it (see zivirozo_web_plan_ranges).
struct RangedRead {
    explicit RangedRead(std::uint64_t size) : input(size), run(deliver) {
        run.share_duplicates(read_before());
    }
    zivirozo::web::WorkerFileSource input;
    zivirozo::web::PageRun run;
    std::vector<zivirozo::logs::evtx::ChunkRange> plan;
};

std::optional<RangedRead>& ranged_read() {
    static std::optional<RangedRead> read;
    return read;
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
}

// For a worker that can neither read the file itself nor wait for the page
// to hand it a part while the module reads: the ranges of chunks, of about
// `range_bytes` each, that the file of `size` bytes can be read in, so that
// the worker holds one range at a time. The worker holds the start of the
// file, where its header is, for this and every range. Returns how many
// ranges; 0 when the file must be read whole (it is no .evtx closed
// cleanly, or it is small).
EMSCRIPTEN_KEEPALIVE int zivirozo_web_plan_ranges(double size, double range_bytes) {
    using zivirozo::logs::evtx::kChunkSize;
    std::optional<RangedRead>& read = ranged_read();
    read.emplace(static_cast<std::uint64_t>(size));
    const auto per_range =
        std::max<std::uint64_t>(1, static_cast<std::uint64_t>(range_bytes) / kChunkSize);
    read->plan = zivirozo::logs::evtx::plan_chunk_ranges(read->input, per_range);
    if (read->plan.empty()) read.reset();
    return read ? static_cast<int>(read->plan.size()) : 0;
}

// Where the chunks of range `index` of the plan start in the file; for the
// index past the last, where the last ends.
EMSCRIPTEN_KEEPALIVE double zivirozo_web_range_start(int index) {
    using zivirozo::logs::evtx::kChunkSize;
    using zivirozo::logs::evtx::kFileHeaderBlock;
    const std::optional<RangedRead>& read = ranged_read();
    if (!read || index < 0 || read->plan.empty()) return 0;
    const auto at = static_cast<std::size_t>(index);
    const zivirozo::logs::evtx::ChunkRange& range = read->plan[std::min(at, read->plan.size() - 1)];
    const std::uint64_t chunk = at < read->plan.size() ? range.first : range.first + range.count;
    return static_cast<double>(kFileHeaderBlock + chunk * kChunkSize);
}

// Reads range `index` of the plan, which the worker holds now; the first
// range starts the input named `name`.
EMSCRIPTEN_KEEPALIVE void zivirozo_web_read_range(int index, const char* name) {
    std::optional<RangedRead>& read = ranged_read();
    if (!read || index < 0 || static_cast<std::size_t>(index) >= read->plan.size()) return;
    const auto at = static_cast<std::size_t>(index);
    if (at == 0) read->run.begin_ranges(name);
    read->run.read_range(read->input, read->plan[at],
                         static_cast<std::uint64_t>(zivirozo_web_range_start(index + 1)),
                         *read->input.size());
}

// Ends the input read in ranges, after its last range (or the one where
// the page could not read on).
EMSCRIPTEN_KEEPALIVE void zivirozo_web_end_ranges() {
    std::optional<RangedRead>& read = ranged_read();
    if (!read) return;
    read->run.end_ranges(*read->input.size());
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

// Exercises the reading code on the module's own small logs of `records`
// records each; see warm_up.h.
EMSCRIPTEN_KEEPALIVE void zivirozo_web_warm_up(std::uint32_t records) {
    zivirozo::web::warm_up(records);
}

// `strings`: the insertion strings, each ended by a NUL, `strings_size` bytes in all.
EMSCRIPTEN_KEEPALIVE void zivirozo_web_decode_data(const char* hex, const char* source,
                                                   const char* strings, std::size_t strings_size,
                                                   std::uint32_t event_id) {
    zivirozo::web::PastedEvent pasted{hex, source, {}, event_id};
    for (std::size_t at = 0; at < strings_size;) {
        const std::string_view text(strings + at, strnlen(strings + at, strings_size - at));
        pasted.strings.emplace_back(text);
        at += text.size() + 1;
    }
    zivirozo::web::PageRun run(deliver);
    run.decode_pasted(pasted);
}

// Merges the overview rows of several inputs, one JSON object a line.
EMSCRIPTEN_KEEPALIVE void zivirozo_web_overview(const char* lines, std::size_t lines_size) {
    zivirozo::web::merge_overviews(std::string_view(lines, lines_size), deliver);
}

}  // extern "C"
