// The record numbers a reader has met, kept as runs of consecutive numbers
// (a log's chain is one run or a few), and the report of the numbers of the
// log's range that it did not meet in the chain.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "zivirozo/logs/record_sink.h"

namespace zivirozo::logs::evt {

class NumberRuns {
  public:
    bool contains(std::uint32_t number) const;
    void insert(std::uint32_t number);
    std::uint64_t count() const { return count_; }
    // The runs as (first, last) pairs, in order.
    const std::map<std::uint32_t, std::uint32_t>& runs() const { return runs_; }

  private:
    std::map<std::uint32_t, std::uint32_t> runs_;  // first -> last
    std::uint64_t count_ = 0;
};

// The numbers from `oldest` up to `next` (exclusive) that the log claims to
// hold, said where they were not read in the chain: recovered elsewhere
// (`seen` but not `in_chain`) or not found at all. At most 20 ranges are
// named, then how many more there were.
void report_breaks(std::uint32_t oldest, std::uint32_t next, const NumberRuns& in_chain,
                   const NumberRuns& seen, RecordSink& sink);

}  // namespace zivirozo::logs::evt
