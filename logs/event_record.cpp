#include "logs/event_record.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "logs/base/event_record_layout.h"
#include "logs/base/little_endian.h"
#include "logs/base/utf16_paths.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {
namespace {

// The text at `at` up to its NUL unit (one byte, or two for UTF-16), cut at
// `end` when it has none before it.
std::string_view text_at(std::span<const std::uint8_t> record, std::size_t at, std::size_t end,
                         std::size_t unit) {
    if (at >= end) return {};
    const auto* text = reinterpret_cast<const char*>(record.data() + at);
    if (unit == 2)
        return std::string_view(text,
                                2 * utf16_units_before_nul(record.data() + at, (end - at) / 2));
    const void* nul = std::memchr(text, 0, end - at);
    return std::string_view(
        text, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : end - at);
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
    const auto utf8 = [&](std::string_view bytes, std::string& out) {
        out.clear();
        if (text == RecordText::kAnsi)
            append_cp1252_as_utf8(bytes, out);
        else
            append_utf16le_as_utf8(bytes, out);
    };
    const std::size_t end =
        std::min<std::size_t>(record.size(), get_le<std::uint32_t>(record, record_field::kLength));
    read_fixed_fields(record, event);

    const std::string_view source = text_at(record, kRecordFixedPart, end, unit);
    utf8(source, event.source);
    utf8(text_at(record, kRecordFixedPart + source.size() + unit, end, unit), event.computer);
    event.user_sid.clear();

    const std::uint16_t count = get_le<std::uint16_t>(record, record_field::kStringCount);
    std::size_t at = get_le<std::uint32_t>(record, record_field::kStringOffset);
    std::size_t strings = 0;
    for (std::uint16_t i = 0; i < count && at > 0 && at < end; ++i) {
        const std::string_view bytes = text_at(record, at, end, unit);
        utf8(bytes, slots.next(event.strings, strings++));
        at += bytes.size() + unit;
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
