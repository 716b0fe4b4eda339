/// @file session.h
/// @brief One run over all the inputs a front is given, from the inputs to the end:
/// inputs by path or byte source, bundles and their members, duplicates, each
/// input's report and the closing one, the outcome and its exit code. Every
/// front (the tool, the Python package, the fleet's joined pieces, the page)
/// shows what a Session returns and decides none of it itself.
#pragma once

#include "zivirozo/logs/export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zivirozo/logs/bundle.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/problem.h"
#include "zivirozo/logs/run.h"
#include "zivirozo/logs/summary.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// The name of the closing report when there are several inputs.
inline constexpr std::string_view kAllInputs = "all inputs";
/// The name of the overview over all inputs when there are several.
inline constexpr std::string_view kAllInputsSummary = "(all inputs)";

/// Whether `head`, an input's first bytes (kDescribedHead of them, see
/// input.h), is a bundle (gzip, zip, tar) that this build opens.
bool is_bundle(std::span<const std::uint8_t> head);

/// Whether a session's output names each input: more than one was given, or
/// a bundle was met (its members are inputs of their own).
constexpr bool several_inputs(std::size_t inputs_given, bool bundle_met) {
    return inputs_given > 1 || bundle_met;
}

/// An input's counts as the fronts say them: "200 records read, 29 decoded,
/// 171 skipped, 0 unreadable", then what applies of the records recovered,
/// the decoded left out by `filtered` filters, the duplicates skipped (read
/// before from `duplicates_origin`, when it names any) and the inputs not read.
std::string counts_text(const Counts& counts, bool filtered, std::string_view duplicates_origin,
                        std::uint64_t inputs_not_read);

/// Why an event given by hand (Run::decode_given, Run::decode_hex) was not
/// decoded, as the fronts say it.
std::string_view not_taken_note();

/// An input's counts line among several: "200 records read, ..." with where
/// its duplicates were read before; none for an input not read at all (its
/// problem says why).
std::optional<std::string> input_counts_line(const Counts& counts, bool filtered,
                                             std::string_view duplicates_origin);

/// "the filters left out all 12 decoded events" ("the 1 decoded event"): said
/// when filters were given and left out every event decoded, so that an empty
/// answer does not pass for a log without adapter events; none otherwise.
std::optional<std::string> all_left_out_text(const Counts& total, bool filtered);

/// How a session ends, as every front reports it.
struct SessionEnd {
    /// "all inputs" with several, else the one input's name: the closing
    /// counts line's.
    std::string name;
    /// The overview's: "(all inputs)" with several, else the one input's name.
    std::string summary_name;
    /// The closing counts line (with "N inputs not read" among several); none
    /// when the one input was not read.
    std::optional<std::string> counts_line;
    /// See all_left_out_text.
    std::optional<std::string> all_left_out;
    /// With all_left_out, the count a text renderer says it with; 0 otherwise.
    std::uint64_t left_out = 0;
    /// What the answer is worth, over every input.
    Outcome outcome = Outcome::kComplete;
    int exit_code = 0;  ///< outcome_exit_code(outcome)
};

/// The end from the totals, for whoever holds a session's counts without a
/// Session (the fleet joins pieces read apart). `only`: the one input's name
/// and the origin of its duplicates, used when there are not several.
SessionEnd session_end(const Counts& total, bool several, bool filtered, std::string_view only,
                       std::string_view only_duplicates_origin);

/// One input's report, as a session hands it to its observer.
struct InputReport {
    std::string_view name;  ///< the input's name
    const Counts& counts;   ///< its counts
    /// With several inputs, its counts line (input_counts_line); none with one.
    std::optional<std::string> counts_line;
    /// With several inputs and a summary asked for, its overview; else null.
    const Summary* summary = nullptr;
};

/// Receives what a session hands on: a run's events, problems and progress,
/// and each input's beginning and report.
class SessionObserver : public RunObserver {
  public:
    /// An input (a file, or a bundle's member) is about to be read; `named`:
    /// the session has several inputs, so its output names each.
    virtual void input_begins(std::string_view name, bool named) = 0;
    /// An input has been read (not called for a bundle's own problem).
    virtual void input_ends(const InputReport& report) = 0;
};

/// One run over all the inputs a front is given, to the end and its answer.
/// What it keeps (its run, whether a bundle was met) is its own, out of
/// sight; a session moves, and is not copied.
class Session {
  public:
    /// `inputs_given`: how many inputs the caller will read (a bundle among
    /// them makes several of one).
    Session(RunOptions options, SessionObserver& observer, std::size_t inputs_given);
    ~Session();
    /// Sessions move; the one moved from may only be assigned or destroyed.
    Session(Session&&) noexcept;
    /// As the move above.
    Session& operator=(Session&&) noexcept;

    /// Reads the input at `path` ("-": standard input): a log, or a bundle
    /// whose members are read as inputs of their own. One that cannot be
    /// opened is a problem of that input (kCannotOpen), and the session goes on.
    void read_path(const std::string& path);
    /// The same for any byte source named `name`.
    void read_source(std::string_view name, ByteSource& input);

    /// For a front's own reader (the live event log): begin_input, records
    /// into sink(), end_input, which reports the input as any other.
    void begin_input(std::string_view name);
    /// Where a front's own reader hands its records and problems.
    RecordSink& sink();
    /// `read`: false when the reader could not read the input at all.
    const Counts& end_input(bool read = true);
    /// A problem of an input that no reader met, counted by its kind (see
    /// Run::input_problem): an input a front could not read at all.
    void input_problem(std::string_view name, ProblemKind kind, const ProblemPlace& place,
                       std::string_view what);

    /// The run beneath, for what only one front does (an event given by hand).
    Run& run();
    /// The run beneath, to read its counts and overviews.
    const Run& run() const;
    /// Whether the session has several inputs (see several_inputs).
    bool several() const;

    /// How the session ends, from what was read so far.
    SessionEnd end() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
