/// @file partial_summary.h
/// @brief The overview of many inputs computed in pieces, on many machines: each
/// piece reads one input (or one range of a large .evtx's chunks) and keeps
/// what the overview needs of it, small and independent of the machine;
/// pieces join in the inputs' order, in any grouping, into what one run over
/// all the inputs gives: the same summary, counts, problems and duplicates.
/// Each decoded event stays a few dozen bytes until the end, since an event
/// read in a later input may be a duplicate of one read in an earlier input.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/export.h"
#include "zivirozo/logs/run.h"
#include "zivirozo/logs/summary.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// How each piece is read.
struct PartialOptions {
    /// Aliases, filters and threads per piece; the pieces keep every decoded
    /// event, so duplicates and the summary are decided when they join.
    RunOptions run;
    /// Keep the JSON line of each decoded event the filters keep (whole inputs only).
    bool event_lines = false;
};

/// A range of an .evtx input's chunks, read as a piece of its own.
struct ChunkSpan {
    std::uint64_t first = 0;  ///< the first chunk's number
    std::uint64_t count = 0;  ///< chunks in the range
};

/// The chunk ranges of about `per_range` chunks a large .evtx can be read in;
/// empty when the input is read whole (another format, a log not closed
/// cleanly, a file cut short or longer than its chunks, a small log).
std::vector<ChunkSpan> plan_chunk_spans(ByteSource& input, std::uint64_t per_range);

/// The decoded events of a piece, a column each, so that duplicates can be
/// decided where the keys are sent by their hash instead of all in one place.
/// An event is a duplicate of the occurrence of its key that comes first by
/// (`input`, `order`); rows with `read_again` were already found read again
/// inside the piece, after an occurrence the piece holds too.
struct PieceKeys {
    std::vector<std::uint64_t> hash;           ///< of the event's key
    std::vector<std::int64_t> time_generated;  ///< the key's parts
    std::vector<std::int64_t> time_written;    ///< the key's parts
    std::vector<std::uint32_t> record_number;  ///< the key's parts
    std::vector<std::uint32_t> event_id;       ///< the key's parts
    std::vector<std::uint32_t> entry;          ///< the piece's input that read it
    std::vector<std::uint64_t> input;  ///< place among all inputs: position << 32 | bundle member
    std::vector<std::uint64_t> order;  ///< within the input: range << 32 | ordinal in the piece
    std::vector<std::int64_t> time;    ///< generated, for first and last seen
    std::vector<std::uint64_t> group;  ///< group_hash() of its summary row
    std::vector<std::uint8_t> kept;    ///< by the filters
    std::vector<std::uint8_t> read_again;  ///< found read again inside the piece
};

/// What the partitions of keys decided for one input of a piece.
struct DecidedInput {
    std::uint64_t decoded = 0;     ///< first read there
    std::uint64_t filtered = 0;    ///< of those, left out by the filters
    std::uint64_t duplicates = 0;  ///< read before, there or in an earlier input
};

/// A summary row of one input of a piece, tallied from its first-read events.
struct DecidedRow {
    std::uint32_t entry = 0;      ///< the piece's input
    std::uint64_t group = 0;      ///< group_hash() of the row
    std::uint64_t count = 0;      ///< its events
    std::int64_t first_seen = 0;  ///< the earliest event's time
    std::int64_t last_seen = 0;   ///< the latest event's time
};

/// One input's part of the output, rendered where it was read.
struct RenderedInput {
    std::string name;                   ///< the input's name
    bool bundle_problem = false;        ///< a bundle's own problem: counted, but no input
    Counts counts;                      ///< with the duplicates decided
    std::vector<std::string> messages;  ///< its problems (and notes unless quiet), as said
    std::vector<Problem> problems;      ///< the same, as Problems
    std::string section;                ///< its summary, when there are several inputs
    std::vector<SummaryRow> rows;       ///< its summary's rows
};

/// What the fronts print for a run over the inputs.
struct PartialOutput {
    std::string output;                 ///< standard output: the summaries
    std::vector<std::string> messages;  ///< standard error: problems, notes and counts
    int exit_code = 0;  ///< as the tool's: 0 complete, 1 some input not read, 3 damaged
    Outcome outcome = Outcome::kComplete;  ///< the session's outcome over the inputs
    std::vector<Problem> problems;         ///< the problems and notes, in the order of `messages`
};

/// One piece of the overview, or pieces joined; an empty one joins as nothing.
class PartialSummary {
  public:
    /// An empty piece.
    PartialSummary();
    ~PartialSummary();
    /// Pieces move; the one moved from may only be assigned or destroyed.
    PartialSummary(PartialSummary&&) noexcept;
    /// As the move above.
    PartialSummary& operator=(PartialSummary&&) noexcept;

    /// The input at `path` read whole, as the tool reads it: a log, or a bundle
    /// whose members are inputs of their own; `position` is its place among
    /// the inputs, `piece` numbers the pieces for event lines.
    static PartialSummary read_path(std::string_view name, const std::string& path,
                                    std::uint32_t position, std::uint32_t piece,
                                    const PartialOptions& options);
    /// The same for any byte source.
    static PartialSummary read_source(std::string_view name, ByteSource& input,
                                      std::uint32_t position, std::uint32_t piece,
                                      const PartialOptions& options);
    /// Range `index` of the `ranges` that plan_chunk_spans gave for the .evtx
    /// at `path`. The ranges of an input join only each other, in order.
    static PartialSummary read_range(std::string_view name, const std::string& path,
                                     std::uint32_t position, ChunkSpan span, std::uint32_t index,
                                     std::uint32_t ranges, const PartialOptions& options);
    /// An input that could not be opened at all.
    static PartialSummary not_read(std::string_view name, std::uint32_t position, ProblemKind kind,
                                   const ProblemPlace& place, std::string_view what);

    /// Joins `later`, whose inputs come after this one's (its event lines
    /// stay with it: a joined summary holds none of its pieces'). Throws
    /// std::invalid_argument for pieces out of order.
    void merge(const PartialSummary& later, const PartialOptions& options);

    /// What `zivirozo --summary` prints for the inputs, JSON Lines with `json`.
    PartialOutput render(bool json, bool quiet, bool filters) const;

    /// The ordinals of the events of `piece` whose event lines belong in the
    /// output: first read there and kept by the filters.
    std::vector<std::uint32_t> first_events(std::uint32_t piece) const;
    /// The event lines this piece kept as it was read, with their ordinals.
    const std::vector<std::pair<std::uint32_t, std::string>>& event_lines() const;

    /// A compact form to send between machines.
    std::string serialize() const;
    /// The piece serialize() gave `bytes` for. Throws std::invalid_argument
    /// for bytes that are not one.
    static PartialSummary deserialize(std::string_view bytes);

    /// The decoded events, for the partitions that decide duplicates.
    PieceKeys keys() const;
    /// This piece without its decoded events: what joins (the ranges of an
    /// input) and renders once the duplicates are decided.
    PartialSummary head() const;
    /// Each input's part of the output, from what the partitions decided for
    /// it (`decided` by the inputs' order in the piece; an input past its end
    /// had no decoded events). Throws std::invalid_argument for decisions
    /// that name no input or group of the piece.
    std::vector<RenderedInput> render_inputs(const std::vector<DecidedInput>& decided,
                                             const std::vector<DecidedRow>& rows, bool json,
                                             bool quiet, bool several) const;
    /// The inputs given (a bundle is one; the ranges of a log are one).
    std::uint32_t inputs() const;
    /// Whether a bundle was among them.
    bool bundles() const;

  private:
    // What a piece holds (partial_summary.cpp).
    struct State;
    std::unique_ptr<State> state_;
};

/// The 64-bit name of a summary row's group, the same on every machine.
std::uint64_t group_hash(std::string_view computer, std::string_view family,
                         const std::optional<std::string>& adapter, std::string_view kind);

/// The compact form of rendered inputs, to send to the machine that joins them.
std::string serialize_rendered(const std::vector<RenderedInput>& inputs);
/// The rendered inputs serialize_rendered() gave `bytes` for. Throws
/// std::invalid_argument for bytes that are not those.
std::vector<RenderedInput> deserialize_rendered(std::string_view bytes);

/// What render() gives, from the inputs' parts in the inputs' order and the
/// names each input's duplicates were read before from.
PartialOutput render_rendered(const std::vector<RenderedInput>& inputs,
                              const std::vector<std::vector<std::string>>& origins, bool several,
                              bool json, bool quiet, bool filters);

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
