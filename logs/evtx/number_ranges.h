// What a log's live records decide about the records recovered beside them:
// their numbers, held as ranges, and the recovered records worth handing on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zivirozo/logs/event.h"
#include "zivirozo/logs/record_sink.h"

namespace zivirozo::logs::evtx {

// Record numbers as ranges: the live records of a log run in long ascending
// stretches, so their numbers take little room however long the log.
class NumberRanges {
  public:
    using Range = std::pair<std::uint64_t, std::uint64_t>;  // first and last, inclusive

    void add(std::uint64_t number) {
        if (!ranges_.empty() && ranges_.back().second + 1 == number) {
            ++ranges_.back().second;
            return;
        }
        ranges_.emplace_back(number, number);
        sorted_ = false;
    }
    void add(const NumberRanges& other) {
        for (const Range& range : other.ranges_) add_range(range);
    }
    void add_range(const Range& range) {
        ranges_.push_back(range);
        sorted_ = false;
    }
    bool contains(std::uint64_t number) {
        if (!sorted_) sort();
        const auto after =
            std::upper_bound(ranges_.begin(), ranges_.end(), number,
                             [](std::uint64_t n, const Range& r) { return n < r.first; });
        return after != ranges_.begin() && std::prev(after)->second >= number;
    }
    const std::vector<Range>& ranges() const { return ranges_; }

  private:
    void sort() {
        std::sort(ranges_.begin(), ranges_.end());
        std::vector<Range> merged;
        for (const Range& range : ranges_) {
            if (!merged.empty() && range.first <= merged.back().second + 1)
                merged.back().second = std::max(merged.back().second, range.second);
            else
                merged.push_back(range);
        }
        ranges_ = std::move(merged);
        sorted_ = true;
    }

    std::vector<Range> ranges_;
    bool sorted_ = true;
};

// The note on the live records numbered at or past the header's next record.
std::string past_header_note(std::uint64_t records, std::uint64_t next_record);

// Hands on, as recovered, each record of `recovered` whose number no live
// record has, once per number, in the order they were found.
void hand_on_recovered(const std::vector<LogEvent>& recovered, NumberRanges& live,
                       RecordSink& sink);

}  // namespace zivirozo::logs::evtx
