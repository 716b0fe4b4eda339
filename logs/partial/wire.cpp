#include "logs/partial/wire.h"

namespace zivirozo::logs::wire {

void Writer::event(const LogEvent& event) {
    u64(event.record_number);
    i64(event.time_generated);
    i64(event.time_written);
    u32(event.event_id);
    u32(std::uint32_t{event.event_type} << 16 | event.event_category);
    text(event.source);
    text(event.computer);
    text(event.user_sid);
    u64(event.strings.size());
    for (const std::string& string : event.strings) text(string);
    text(std::string_view(reinterpret_cast<const char*>(event.data.data()), event.data.size()));
}

LogEvent Reader::event() {
    LogEvent event;
    event.record_number = u64();
    event.time_generated = i64();
    event.time_written = i64();
    event.event_id = u32();
    const std::uint32_t type_and_category = u32();
    event.event_type = static_cast<std::uint16_t>(type_and_category >> 16);
    event.event_category = static_cast<std::uint16_t>(type_and_category);
    event.source = text();
    event.computer = text();
    event.user_sid = text();
    event.strings.resize(count(8));
    for (std::string& string : event.strings) string = text();
    const std::string data = text();
    event.data.assign(data.begin(), data.end());
    return event;
}

}  // namespace zivirozo::logs::wire
