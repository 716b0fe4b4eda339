#include "logs/evt/record_numbers.h"

#include <algorithm>
#include <string>

namespace zivirozo::logs::evt {
namespace {

struct Range {
    std::uint32_t first;
    std::uint32_t last;
};

// The parts of [first, last] that `runs` does not cover.
std::vector<Range> gaps(std::uint32_t first, std::uint32_t last, const NumberRuns& runs) {
    std::vector<Range> out;
    std::uint64_t next = first;
    auto it = runs.runs().upper_bound(first);
    if (it != runs.runs().begin()) --it;
    for (; it != runs.runs().end() && it->first <= last; ++it) {
        if (it->second < next) continue;
        if (it->first > next) out.push_back({static_cast<std::uint32_t>(next), it->first - 1});
        next = std::uint64_t{it->second} + 1;
    }
    if (next <= last) out.push_back({static_cast<std::uint32_t>(next), last});
    return out;
}

}  // namespace

bool NumberRuns::contains(std::uint32_t number) const {
    auto it = runs_.upper_bound(number);
    if (it == runs_.begin()) return false;
    --it;
    return number <= it->second;
}

void NumberRuns::insert(std::uint32_t number) {
    if (contains(number)) return;
    ++count_;
    auto after = runs_.upper_bound(number);
    const bool joins_after =
        after != runs_.end() && number != UINT32_MAX && after->first == number + 1;
    if (after != runs_.begin()) {
        auto before = std::prev(after);
        if (before->second + 1 == number) {
            before->second = joins_after ? after->second : number;
            if (joins_after) runs_.erase(after);
            return;
        }
    }
    if (joins_after) {
        const std::uint32_t last = after->second;
        runs_.erase(after);
        runs_.emplace(number, last);
        return;
    }
    runs_.emplace(number, number);
}

void report_breaks(std::uint32_t oldest, std::uint32_t next, const NumberRuns& in_chain,
                   const NumberRuns& seen, RecordSink& sink) {
    if (oldest == 0 || next <= oldest) return;
    const std::uint32_t last = next - 1;
    // Not in the chain: recovered where the rest of `seen` covers them, missing elsewhere.
    struct Break {
        Range range;
        bool recovered;
    };
    std::vector<Break> breaks;
    for (const Range& gap : gaps(oldest, last, in_chain)) {
        std::uint64_t at = gap.first;
        for (const Range& missing : gaps(gap.first, gap.last, seen)) {
            if (missing.first > at)
                breaks.push_back({{static_cast<std::uint32_t>(at), missing.first - 1}, true});
            breaks.push_back({missing, false});
            at = std::uint64_t{missing.last} + 1;
        }
        if (at <= gap.last) breaks.push_back({{static_cast<std::uint32_t>(at), gap.last}, true});
    }
    constexpr std::size_t kMaxReports = 20;
    for (std::size_t i = 0; i < breaks.size() && i < kMaxReports; ++i) {
        const Range& r = breaks[i].range;
        sink.unreadable(ProblemKind::kDamagedRecord, ProblemPlace::records(r.first, r.last),
                        breaks[i].recovered ? "the chain of records is broken here; recovered"
                                            : "not found: damaged, or the file is truncated");
    }
    if (breaks.size() > kMaxReports)
        sink.note({},
                  std::to_string(breaks.size() - kMaxReports) + " more damaged ranges of records");
}

}  // namespace zivirozo::logs::evt
