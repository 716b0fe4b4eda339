// The layout of an event log record (EVENTLOGRECORD), the same in an .evt
// file and in the ANSI records handed to a host but for the encoding of the
// texts: its fixed part, read and written, and the part that follows the
// source and computer names.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/record_layout.h"
#include "logs/base/little_endian.h"
#include "zivirozo/logs/event.h"

namespace zivirozo::logs {

inline constexpr std::uint32_t kRecordSignature = record_layout::kSignatureValue;
// The fixed part's size: the source name follows it.
inline constexpr std::uint32_t kRecordFixedPart = record_layout::kFixedPart;

// Offsets of the fixed part's fields, as the decoder reads them.
namespace record_field = zivirozo::record_layout;

// The number, times, event ID, type and category of a record of at least
// kRecordFixedPart bytes.
inline void read_fixed_fields(std::span<const std::uint8_t> record, LogEvent& event) {
    event.record_number = get_le<std::uint32_t>(record, record_field::kRecordNumber);
    event.time_generated = get_le<std::uint32_t>(record, record_field::kTimeGenerated);
    event.time_written = get_le<std::uint32_t>(record, record_field::kTimeWritten);
    event.event_id = get_le<std::uint32_t>(record, record_field::kEventId);
    event.event_type = get_le<std::uint16_t>(record, record_field::kEventType);
    event.event_category = get_le<std::uint16_t>(record, record_field::kEventCategory);
}

// A time as the record's 32-bit field holds it: seconds since 1970, those
// outside its range (an .evtx time before 1970 or after 2106) as 0.
inline std::uint32_t record_time(std::int64_t seconds) {
    return seconds >= 0 && seconds <= std::int64_t{UINT32_MAX} ? static_cast<std::uint32_t>(seconds)
                                                               : 0;
}

// Starts `out` with the fixed part: the signature, the event's number, times,
// event ID, type, string count and category; finish_event_record fills the
// rest once the texts are in.
inline void start_event_record(const LogEvent& event, Bytes& out) {
    out.assign(kRecordFixedPart, 0);
    put_le(out, record_field::kSignature, kRecordSignature);
    // The field is 32-bit: an .evtx identifier past it keeps its low word.
    put_le(out, record_field::kRecordNumber, static_cast<std::uint32_t>(event.record_number));
    put_le(out, record_field::kTimeGenerated, record_time(event.time_generated));
    put_le(out, record_field::kTimeWritten, record_time(event.time_written));
    put_le(out, record_field::kEventId, event.event_id);
    put_le(out, record_field::kEventType, event.event_type);
    put_le(out, record_field::kStringCount,
           static_cast<std::uint16_t>(std::min<std::size_t>(event.strings.size(), 0xFFFF)));
    put_le(out, record_field::kEventCategory, event.event_category);
}

// Appends the SID, the insertion strings (each through `append_text`), the
// data section, the padding to a DWORD and the trailing Length, and fills the
// fixed part's Length, offset and size fields to match.
template <typename AppendText>
void finish_event_record(Bytes& out, const LogEvent& event, const std::optional<Bytes>& sid,
                         AppendText append_text) {
    const auto sid_offset = static_cast<std::uint32_t>(out.size());
    if (sid) out.insert(out.end(), sid->begin(), sid->end());
    const auto string_offset = static_cast<std::uint32_t>(out.size());
    for (const std::string& text : event.strings) append_text(out, text);
    const auto data_offset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), event.data.begin(), event.data.end());
    pad_to(out, 4);
    const auto length = static_cast<std::uint32_t>(out.size() + 4);
    append_le(out, length);

    put_le(out, record_field::kLength, length);
    put_le(out, record_field::kStringOffset, string_offset);
    put_le(out, record_field::kSidLength, static_cast<std::uint32_t>(sid ? sid->size() : 0));
    put_le(out, record_field::kSidOffset, sid_offset);
    put_le(out, record_field::kDataLength, static_cast<std::uint32_t>(event.data.size()));
    put_le(out, record_field::kDataOffset, data_offset);
}

}  // namespace zivirozo::logs
