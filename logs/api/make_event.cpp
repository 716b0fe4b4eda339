/*
 * Copies a run's event into the API's own Event, joining split times into one tick count and
 * turning the decoder's text into UTF-8. fill_event copies the record's fields and, for a decoded
 * event, calls make_decoded, which also serves callers with no Event to fill. Fields are assigned
 * even when empty, because the target may hold an earlier event.
 */
#include "logs/api/make_event.h"

#include <limits>

#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {
namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;

// UTF-8 with "\n" line ends: the CR of each CRLF dropped.
std::string text_as_utf8(std::string_view library_text) {
    std::string utf8 = cp1252_to_utf8(library_text);
    std::size_t kept = 0;
    for (std::size_t at = 0; at < utf8.size(); ++at)
        if (!(utf8[at] == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n'))
            utf8[kept++] = utf8[at];
    utf8.resize(kept);
    return utf8;
}

}  // namespace

EventTime event_time(std::int64_t seconds, std::uint32_t ticks) {
    // A FILETIME's seconds lie within what 64 bits of ticks hold until the
    // year 31000; past that, the latest time there is.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / kTicksPerSecond - 1;
    if (seconds > kLimit) return EventTime::max();
    if (seconds < -kLimit) return EventTime::min();
    // Ticks count forward even before the epoch: -1 second and 5,000,000 ticks give -5,000,000.
    // The limits above leave a second spare for them.
    return EventTime(EventTicks(seconds * kTicksPerSecond + ticks));
}

namespace api {

Decoded make_decoded(const LogEvent& event, std::string_view text, std::string_view family) {
    Decoded decoded;
    decoded.family = family;
    decoded.adapter = adapter_name(event);
    const std::optional<std::uint32_t> word = event_word(event);
    decoded.kind = cp1252_to_utf8(event_kind(text, word));
    // The upper half of the word: 0x00120003 gives 0x0012.
    if (word) decoded.code = static_cast<std::uint16_t>(*word >> 16);
    decoded.text = text_as_utf8(text);
    decoded.library_text = text;
    return decoded;
}

void fill_event(const RunEvent& run_event, Event& event) {
    const RecordView& record = run_event.record;
    const LogEvent& from = record.event;
    event.input = record.file;
    event.member.clear();
    event.record_id = from.record_number;
    event.time_created = event_time(from.time_generated, from.time_generated_ticks);
    event.time_written = event_time(from.time_written, from.time_written_ticks);
    event.source = from.source;
    event.event_id = from.event_id;
    event.level = from.level;
    event.channel = run_event.channel;
    event.computer = from.computer;
    event.user = from.user_sid;
    event.strings = from.strings;
    event.data = from.data;
    event.recovered = record.recovered;
    // Set even when nothing was decoded, or a reused event would keep the decoding of the one
    // before.
    event.set_decoded(run_event.decoded
                          ? std::optional(make_decoded(from, run_event.text, run_event.family))
                          : std::nullopt);
}

}  // namespace api
}  // namespace zivirozo::logs
