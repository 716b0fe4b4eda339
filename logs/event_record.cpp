#include "logs/event_record.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "logs/base/event_record_layout.h"
#include "logs/base/little_endian.h"
#include "logs/base/text_at.h"
#include "logs/base/utf16_paths.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {
namespace {

// The text at `at` up to its NUL unit (one byte, or two for UTF-16), cut at
// `end` when it has none before it, its UTF-8 in `out`; returns its bytes.
// The NUL is found as the text is converted.
std::size_t read_text(std::span<const std::uint8_t> record, std::size_t at, std::size_t end,
                      RecordText text, std::string& out) {
    out.clear();
    if (at >= end) return 0;
    if (text == RecordText::kUtf16)
        return 2 * append_utf16_before_nul(record.data() + at, (end - at) / 2, out);
    return append_cp1252_before_nul(
        std::string_view(reinterpret_cast<const char*>(record.data() + at), end - at), out);
}

}  // namespace

LogEvent parse_event_record(std::span<const std::uint8_t> record, RecordText text) {
    LogEvent event;
    parse_event_record(record, text, event);
    return event;
}

void parse_event_record(std::span<const std::uint8_t> record, RecordText text, LogEvent& event) {
    StringSlots slots;
    parse_event_record(record, text, event, slots);
}

void parse_event_record(std::span<const std::uint8_t> record, RecordText text, LogEvent& event,
                        StringSlots& slots) {
    if (record.size() < kRecordFixedPart) {
        event = LogEvent();
        return;
    }
    const std::size_t unit = text == RecordText::kAnsi ? 1 : 2;
    const std::size_t end =
        std::min<std::size_t>(record.size(), get_le<std::uint32_t>(record, record_field::kLength));
    read_fixed_fields(record, event);

    const std::size_t source = read_text(record, kRecordFixedPart, end, text, event.source);
    read_text(record, kRecordFixedPart + source + unit, end, text, event.computer);
    event.user_sid.clear();

    const std::uint16_t count = get_le<std::uint16_t>(record, record_field::kStringCount);
    std::size_t at = get_le<std::uint32_t>(record, record_field::kStringOffset);
    std::size_t strings = 0;
    for (std::uint16_t i = 0; i < count && at > 0 && at < end; ++i) {
        at += read_text(record, at, end, text, slots.next(event.strings, strings++)) + unit;
    }
    slots.keep(event.strings, strings);
    event.data.clear();
    const std::uint64_t data_offset = get_le<std::uint32_t>(record, record_field::kDataOffset);
    const std::uint64_t data_length = get_le<std::uint32_t>(record, record_field::kDataLength);
    if (data_offset <= end) {
        const std::uint64_t available = std::min<std::uint64_t>(data_length, end - data_offset);
        event.data.assign(record.begin() + static_cast<std::ptrdiff_t>(data_offset),
                          record.begin() + static_cast<std::ptrdiff_t>(data_offset + available));
    }
}

}  // namespace zivirozo::logs
