// What the page's worker calls. Each call delivers its findings to the
// worker's `postBatch` as UTF-8 JSON, in batches while it reads.
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <span>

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
    // Every input the page has read: it shows an event read again once, as
    // the tool does over several inputs.
    static zivirozo::logs::DuplicateIndex read_before;
    zivirozo::web::WorkerFileSource input(static_cast<std::uint64_t>(size));
    zivirozo::web::PageRun run(deliver);
    run.share_duplicates(read_before);
    run.read_input(name, input);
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
