// A large .evtx read in pieces, on many machines: ranges of its chunks, each
// read on its own and joined in order, giving what one reading of the whole
// file gives. Only a log whose chunks do not depend on each other is split:
// closed cleanly, its file holding exactly the chunks its header counts.
#pragma once

#include <cstdint>
#include <vector>

#include "logs/evtx/number_ranges.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/event.h"
#include "zivirozo/logs/record_sink.h"

namespace zivirozo::logs::evtx {

struct ChunkRange {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

// The ranges of at most `per_range` chunks that `input` can be read in, in
// file order; empty when it must be read whole (another format, a log not
// closed cleanly or damaged in its header, a file cut short or longer than
// its chunks, a log of no more than `per_range` chunks).
std::vector<ChunkRange> plan_chunk_ranges(ByteSource& input, std::uint64_t per_range);

// What the joining of the ranges needs from each: the numbers of its live
// records, the records it recovered, and how many of its live records lie
// past the header's last.
struct RangeTail {
    NumberRanges live;
    std::vector<LogEvent> recovered;
    std::uint64_t past_header = 0;
    std::uint64_t next_record = 0;  // the header's

    // The tail of the ranges read so far followed by `later`'s.
    void add(RangeTail&& later);
};

// Reads the chunks of `range`: problems and live records go to `sink` as the
// whole file's reading gives them; the rest is kept in the returned tail.
RangeTail read_chunk_range(ByteSource& input, const ChunkRange& range, RecordSink& sink);

// Once every range is read and their tails added in order: what the whole
// file's reading gives after its chunks (the note on records past the header,
// the recovered records the log holds no live record of).
void finish_chunk_ranges(RangeTail& tail, RecordSink& sink);

}  // namespace zivirozo::logs::evtx
