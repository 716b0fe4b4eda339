/// @file run.h
/// @brief The run from inputs to decoded events: each input's format told by its
/// content and read by its reader, each record laid out as ReadEventLogA
/// would hand it to a Windows host and decoded by the library, then counted,
/// filtered and summarised. What comes out goes to an observer: the records
/// it hands on, the problems with their place, the progress. Every front (the
/// command line, the page, other programs) reads logs through a Run.
#pragma once

#include "zivirozo/logs/export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/duplicates.h"
#include "zivirozo/logs/event.h"
#include "zivirozo/logs/filters.h"
#include "zivirozo/logs/input.h"
#include "zivirozo/logs/problem.h"
#include "zivirozo/logs/record_sink.h"
#include "zivirozo/logs/render.h"
#include "zivirozo/logs/summary.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// Records of `source` decoded as if logged under `family`.
struct Alias {
    std::string source;  ///< The source name, in any letter case.
    std::string family;  ///< "Halvoren" or "Tessvik", as kFamilies names them
};

/// Which decoded events a run looks for among those read before.
enum class DuplicatesPolicy {
    kAcrossInputs,  ///< among every input's read so far (the names of those inputs kept)
    kWithinInput,   ///< among the current input's alone: forgotten at each input's end
    kOff,           ///< none: no index is kept, every decoded event is handed on
};

/// What a run reads and hands on.
struct RunOptions {
    bool all = false;            ///< also hand on the records that no family takes
    std::vector<Alias> aliases;  ///< Sources decoded as if logged under a family.
    Filters filters;             ///< What the run leaves out.
    bool summary =
        false;  ///< keep an overview of each input and of all (events given by hand aside)
    bool adapters = false;  ///< name the adapter of every decoded event handed on
    /// Hand on and count again a decoded event read before (in this input or
    /// an earlier one); by default it is left out and counted as a duplicate.
    /// Set, it is as `duplicates` kOff.
    bool keep_duplicates = false;
    /// Where a decoded event read before is looked for. Across inputs, the
    /// index grows with every decoded event and keeps every input's name;
    /// within one input or off, nothing of an input is kept past its end.
    DuplicatesPolicy duplicates = DuplicatesPolicy::kAcrossInputs;
    /// Records whose id (record number) is at most this are read past: not
    /// decoded, in no count, handed on to no one; a program that follows a
    /// growing log reopens it and goes on after the last record it read. The
    /// .evtx reader passes over whole chunks whose header (its checksum
    /// right) says their last record is at most this, scanning only their
    /// free space for old copies of later records; damage met in what is
    /// read past is still told. 0: from the first record.
    std::uint64_t after_record = 0;
    /// With `all`: the records no family takes come with the text of their
    /// details (computer, user, insertion strings, data). A front that shows
    /// them by their header line alone sets it false; a --computer filter
    /// still gets the computer.
    bool undecoded_details = true;
    /// Threads that read an .evtx file's chunks; 0: default_jobs() of each
    /// input's size.
    unsigned jobs = 1;
    /// Hand on each record's channel ("System") in RunEvent::channel, where
    /// the log names one (.evtx, XML exports). Off, the readers build no
    /// channel text at all; on, an .evtx read on several threads has its
    /// records judged on the calling thread (no observer's event_writer()).
    bool channels = false;
};

/// What a run's answer is worth, worst last: every input read with nothing
/// lost (a log merely not closed cleanly, or one that gave recovered records,
/// is that); every input read, but some of it damaged or unreadable (a record,
/// a chunk, the end of a truncated file); some input not read at all (missing,
/// not permitted, empty, no event log, hex that does not parse).
enum class Outcome { kComplete, kDamaged, kNotRead };

/// What a run read and decoded, per input or over all.
struct Counts {
    std::uint64_t read = 0;        ///< records read
    std::uint64_t recovered = 0;   ///< of them, found by the recovery scan
    std::uint64_t decoded = 0;     ///< decoded by the library
    std::uint64_t skipped = 0;     ///< not for the library (or not decoded)
    std::uint64_t unreadable = 0;  ///< the places inside inputs that could not be read
    std::uint64_t filtered = 0;    ///< decoded, but left out by the filters
    std::uint64_t not_read = 0;    ///< inputs not read at all
    std::uint64_t duplicates = 0;  ///< decoded events read before, left out
    /// Bundles cut short after some members: damage, but of no log, so not
    /// among the places `unreadable` counts.
    std::uint64_t bundles_damaged = 0;

    void add(const Counts& other);  ///< Adds `other`'s counts to these.
    /// What these counts make of the answer.
    Outcome outcome() const {
        return not_read > 0                            ? Outcome::kNotRead
               : unreadable > 0 || bundles_damaged > 0 ? Outcome::kDamaged
                                                       : Outcome::kComplete;
    }
};

/// "complete", "damaged", "not read": how the fronts other than the tool name
/// an outcome (the tool gives it as its exit code).
std::string_view outcome_name(Outcome outcome);

// The tool's exit code for an outcome: 0 complete, 3 damaged, 1 not read.
constexpr int outcome_exit_code(Outcome outcome) {
    /// In the order of Outcome, best first.
    constexpr int kCodes[] = {0, 3, 1};
    return kCodes[static_cast<std::size_t>(outcome)];
}

/// Where duplicates were read before, from the inputs in the order they were
/// read: "a.evtx", "a.evtx and b.evt", "a.evtx, b.evt and 2 other inputs".
std::string origin_text(const std::vector<std::string_view>& inputs);

/// Controller errors of a source that no family or alias takes, shaped like
/// the adapter drivers': the source and how many, in the order first met.
using UnknownSources = std::vector<std::pair<std::string, std::uint64_t>>;

/// The note on them, told once per input: the family is never guessed.
std::string unknown_source_note(std::string_view source, std::uint64_t count);

/// What RunEvent::adapter points at when the run did not name an adapter.
inline const std::optional<std::string> kNoAdapter;

/// A record the run hands on: one the library decoded and the filters kept,
/// or, with `all`, one no family took.
struct RunEvent {
    RecordView record;        ///< The record and what the run knows of it.
    bool decoded = false;     ///< Whether the library decoded it.
    std::string_view text;    ///< the library's text (Windows-1252, CRLF); empty unless decoded
    std::string_view family;  ///< the family that decoded it; empty unless decoded
    /// The adapter the event names (adapter_name()); never null. The run names
    /// it only when the options ask for adapters, a summary or an adapter
    /// filter: then `adapter_named` is true and an empty optional means the
    /// event names no adapter. Otherwise, and for a record not decoded, it
    /// points at kNoAdapter, which tells nothing of the event:
    /// adapter_name(record.event) names it.
    const std::optional<std::string>* adapter = &kNoAdapter;
    bool adapter_named = false;  ///< Whether the run named the adapter (see `adapter`).
    /// The record's channel ("System"), when RunOptions::channels asks for
    /// it; empty otherwise, where the log names none, and for a record found
    /// by the recovery scan (handed on after the others, its channel not kept).
    std::string_view channel;
};

/// Writes a run's events as text on a thread that reads them (see
/// RunObserver::event_writer).
class EventWriter {
  public:
    virtual ~EventWriter() = default;
    /// Appends to `out` what the observer's event() would write of `event`.
    virtual void write(const RunEvent& event, std::string& out) = 0;
};

/// Receives what a run hands on: events, problems, progress.
class RunObserver {
  public:
    virtual ~RunObserver() = default;
    virtual void event(const RunEvent& event) = 0;     ///< A record the run hands on.
    virtual void problem(const Problem& problem) = 0;  ///< A problem the run met.
    /// `done` of `total` bytes read (total 0 when unknown).
    virtual void progress(std::uint64_t done, std::uint64_t total) = 0;
    /// True once the observer wants nothing more (its output failed, the
    /// user cancelled): the readers stop early.
    virtual bool stopped() const = 0;
    /// An observer whose events are only written as text may have them
    /// written on the threads that read an input: a writer for one such
    /// thread, made on the calling thread. The run then hands the text to
    /// write_text() in the events' order, in place of calling event(), and
    /// calls write_text(), problem(), progress() and stopped() on any of
    /// those threads, one thread at a time, in the order the input gave
    /// them. None (the default): every event goes to event(), and every
    /// call comes on the calling thread. An exception a writer or the
    /// observer throws reaches the run's caller.
    virtual std::unique_ptr<EventWriter> event_writer() { return nullptr; }
    /// Text of one or more events an event_writer() wrote, in their order.
    virtual void write_text(std::string_view text) { (void)text; }
};

/// Reads inputs into decoded events, handing them to its observer. What it
/// keeps from record to record (counts, overviews, the duplicate index, its
/// buffers) is its own, out of sight; a run moves, and is not copied.
class Run final {
  public:
    /// A run after `options`, handing what it reads to `observer`.
    Run(RunOptions options, RunObserver& observer);
    ~Run();
    /// Runs move; the one moved from may only be assigned or destroyed. The
    /// sink() of the run moved stays the moved run's.
    Run(Run&&) noexcept;
    /// As the move above.
    Run& operator=(Run&&) noexcept;

    /// Reads one input named `name` (as the user knows it), from a file, or
    /// standard input for "-" (named "(standard input)"). A file that cannot
    /// be opened, is empty, or is no event log is a problem of a not-read kind
    /// (kCannotOpen, kEmpty, kNotALog, kTextExport).
    const Counts& read_path(const std::string& path);
    /// Reads one input from any byte source; `member`: its path in the bundle
    /// it came from, when it is a bundle's member.
    const Counts& read_input(std::string_view name, ByteSource& input,
                             std::string_view member = {});

    /// A problem of the input `name` that no reader met: a bundle's (see
    /// session.h), or one a front met reading an input of its own. Counted by
    /// its kind: a not-read kind counts an input not read; kDamagedBundle a
    /// bundle damaged; other damage a place that could not be read.
    void input_problem(std::string_view name, ProblemKind kind, const ProblemPlace& place,
                       std::string_view what);

    /// For a front's own reader of a source of records (the live event log,
    /// an .evtx read a range of chunks at a time): begin_input, then records
    /// into sink(), then end_input. `format`: the input's, where it is known.
    void begin_input(std::string_view name, LogFormat format = LogFormat::kUnknown);
    /// Where a front's own reader hands its records, between begin_input and
    /// end_input; the run's own, valid as long as the run.
    RecordSink& sink();
    const Counts& end_input();  ///< Ends the input begun; returns its counts.
    /// The current input was not read at all, its problem told by its reader.
    void input_not_read();

    /// One event of the current input, as a reader would hand it on.
    void decode_event(const LogEvent& event, bool recovered);
    /// One event given by hand: it has no file, record number or time, and the
    /// filters do not apply. Returns whether the library decoded it. Data
    /// shorter than the driver's packet (56 bytes: its 40-byte header and the
    /// four dump words) is refused, unread.
    bool decode_given(const LogEvent& event);

    /// One event given by hand: its data section in hex (see hex_data.h),
    /// `origin` naming where the text came from for its problems
    /// (PlacePart::kArgument, PlacePart::kStandardInput). Has no
    /// file, record number or time; the filters do not apply. Returns whether
    /// the library decoded it.
    bool decode_hex(std::string_view hex, PlacePart origin, const LogEvent& fields);

    /// The unknown sources of the current input met so far, taken: its end
    /// does not note them (a reader of part of an input notes them once its
    /// parts are joined).
    UnknownSources take_unknown_sources();

    /// The input being read or read last, its format and counts; and every input's.
    const std::string& input_name() const;
    /// The current input's format.
    LogFormat input_format() const;
    /// The current input's path in the bundle it came from; empty outside one.
    const std::string& input_member() const;
    /// The current input's counts.
    const Counts& input_counts() const;
    /// The counts over every input read.
    const Counts& total_counts() const;
    /// The overviews, kept when the options ask for a summary.
    const Summary& input_summary() const;
    /// The overview over every input read.
    const Summary& total_summary() const;
    /// Events read by earlier runs count as read before: the page reads each
    /// input with a run of its own. `seen` outlives this run.
    void share_duplicates(DuplicateIndex& seen);
    /// Where the current input's duplicates were read before: "a.evtx",
    /// "a.evtx and b.evt", "a.evtx, b.evt and 2 other inputs"; empty without any.
    std::string duplicates_origin() const;
    /// The duplicate index this run looks in: its own, or the one shared.
    const DuplicateIndex& duplicate_index() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
