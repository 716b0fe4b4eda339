// The page's front of a run (zivirozo/logs/run.h): reads one dropped input,
// or decodes one pasted data section, and hands the page what it found in
// batches: a line of JSON,
//   {"events":[...], "problems":[...], "done":N, "total":N}
// then the details of its events. Each event in the JSON has the fields the
// page lists and filters by: its record, times and event ID, the lines its
// text takes, the header line the tool prints for it, the adapter it names
// (null for none), its family and kind, and where its details are: the
// bytes from detail_at, detail_size of them, after the line of JSON. Those
// are a JSON array [source, computer, [strings...], "data in hex", text],
// which the page reads only for an event it shows, searches or exports. The
// last batch also has "counts" (read, recovered, decoded, skipped,
// unreadable, not_read, duplicates), "counts_text" (those counts as the tool
// says them, with where the duplicates were read before) and "format" (the
// input's, empty for a pasted data section).
//
// The page's exports come from the tool's own renderers: the page hands its
// shown events back (export_events), and they are decoded and rendered again
// as the tool renders them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json_writer.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/input.h"
#include "zivirozo/logs/run.h"

namespace zivirozo::web {

using DeliverBatch = void (*)(std::string_view json);

// One event given by hand: its data section in one of the forms the tool's
// --data takes, and the fields the tool's options give it.
struct PastedEvent {
    std::string_view hex;
    std::string source;
    std::vector<std::string> strings;
    std::uint32_t event_id = 0xC004000B;
};

class PageRun final : public logs::RunObserver {
  public:
    explicit PageRun(DeliverBatch deliver);

    // `name`: the file's name, which the page shows.
    void read_input(std::string_view name, logs::ByteSource& input);

    // An input read a step at a time by a SteppedRead
    // (zivirozo/logs/stepped_read.h), giving what read_input gives:
    // begin_steps, the steps into sink(), then end_steps with the input's size.
    void begin_steps(std::string_view name, logs::LogFormat format);
    logs::RecordSink& sink() { return run_.sink(); }
    void end_steps(std::uint64_t size);
    // The events of the page's earlier inputs, which an input read again
    // (the same file dropped twice, an .evt beside its .evtx) does not repeat.
    void share_duplicates(logs::DuplicateIndex& seen) { run_.share_duplicates(seen); }
    void decode_pasted(const PastedEvent& pasted);
    // A problem of a bundle the page unpacked itself, met after `members`
    // of its members: counted by the bundle rule (bundle_problem_kind), and
    // delivered as a batch of that problem alone, with no counts (the tool
    // says none for it).
    void bundle_problem(std::string_view name, std::uint64_t members, std::string_view what);
    // The run beneath, whose counts the page's session adds up.
    const logs::Run& run() const { return run_; }

    void event(const logs::RunEvent& event) override;
    void problem(const logs::Problem& problem) override;
    void progress(std::uint64_t done, std::uint64_t total) override;
    bool stopped() const override { return false; }

  private:
    void flush(std::uint64_t done, std::uint64_t total, std::string_view format, bool last);

    DeliverBatch deliver_;
    logs::StringSink header_;
    std::unique_ptr<logs::Renderer> headers_;  // the tool's header line of each event
    logs::Run run_;
    JsonWriter events_;
    JsonWriter details_;
    JsonWriter problems_;
    JsonWriter batch_;
    std::uint64_t flushed_ = 0;  // the input's bytes read at the last batch
};

// The overview rows of an input, as the tool sorts them, under the names of
// the tool's JSON rows: computer, adapter (null for none), family, event,
// count, first_seen and last_seen (seconds here), and first_text and
// last_text (as the tool's table shows them).
void write_rows(JsonWriter& out, const std::vector<logs::SummaryRow>& rows);

// Merges the overviews of several inputs, `lines` holding one row a line as
// write_rows writes them; delivers {"overview": [rows]}.
void merge_overviews(std::string_view lines, DeliverBatch deliver);

// Renders the events the page shows as the tool writes them: `json`, JSON
// Lines; otherwise text. `lines` holds one event a line, as the page has it:
//   [input, record, recovered, time, time_written, source, computer,
//    event_id, [strings...], "data in hex"]
// with `input` an index into `names`, and record null for a pasted event.
// With several names, text starts each input's events with its name, as the
// tool does with several inputs. Delivers {"export": "..."}.
void export_events(bool json, const std::vector<std::string>& names, std::string_view lines,
                   DeliverBatch deliver);

}  // namespace zivirozo::web
