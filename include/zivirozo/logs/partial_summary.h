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
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/run.h"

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

/// What the fronts print for a run over the inputs.
struct PartialOutput {
    std::string output;                 ///< standard output: the summaries
    std::vector<std::string> messages;  ///< standard error: problems, notes and counts
    int exit_code = 0;  ///< as the tool's: 0 complete, 1 some input not read, 3 damaged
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
    static PartialSummary not_read(std::string_view name, std::uint32_t position,
                                   std::string_view where, std::string_view what);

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

    /// What a piece holds, opaque here (partial_summary.cpp).
    struct State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace zivirozo::logs
