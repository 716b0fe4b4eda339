// Logs written in memory by our log writers, for tests that read them back:
// the generated mix of events, and the bytes of an .evtx, .evt or XML export
// holding them.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "logwriter/event_mix.h"
#include "logwriter/log_output.h"
#include "logwriter/xml_writer.h"
#include "zivirozo/logs/event.h"

namespace zivirozo::logs::testing {

// `count` events of the generated mix of `seed`, numbered from
// `first_record` where one is given (else as the mix numbers them).
inline std::vector<LogEvent> mixed_events(std::uint32_t count, std::uint32_t seed,
                                          std::optional<std::uint64_t> first_record = {}) {
    EventMix mix(seed);
    std::vector<LogEvent> events;
    for (std::uint32_t i = 0; i < count; ++i) {
        events.push_back(mix.next());
        if (first_record) events.back().record_number = *first_record + i;
    }
    return events;
}

// The log `Writer` (EvtxWriter, EvtWriter, XmlWriter) writes of `events`.
template <typename Writer>
Bytes written_log(const std::vector<LogEvent>& events) {
    Bytes bytes;
    BytesOutput out(bytes);
    Writer writer = [&] {
        if constexpr (std::is_same_v<Writer, XmlWriter>)
            return Writer(out, XmlStyle{}, "System");
        else
            return Writer(out);
    }();
    for (const LogEvent& event : events) writer.add(event);
    writer.finish();
    return bytes;
}

}  // namespace zivirozo::logs::testing
