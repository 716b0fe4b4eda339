#include "logs/evtx/number_ranges.h"

#include <set>

namespace zivirozo::logs::evtx {

std::string past_header_note(std::uint64_t records, std::uint64_t next_record) {
    return std::to_string(records) + " records lie past the header's last record " +
           std::to_string(next_record - 1) + "; they are read as well";
}

void hand_on_recovered(const std::vector<LogEvent>& recovered, NumberRanges& live,
                       RecordSink& sink) {
    std::set<std::uint64_t> kept;
    for (const LogEvent& event : recovered) {
        if (sink.stopped()) return;
        if (live.contains(event.record_number) || !kept.insert(event.record_number).second)
            continue;
        sink.record({event, {}, true});
    }
}

}  // namespace zivirozo::logs::evtx
