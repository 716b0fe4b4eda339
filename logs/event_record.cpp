#include "logs/event_record.h"

#include <algorithm>
#include <string_view>

#include "logs/base/event_record_layout.h"
#include "logs/base/little_endian.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {
namespace {

// The text at `at` up to its NUL unit (one byte, or two for UTF-16), cut at
// `end` when it has none before it.
std::string_view text_at(std::span<const std::uint8_t> record, std::size_t at, std::size_t end,
                         std::size_t unit) {
    if (at >= end) return {};
    std::size_t stop = at;
    while (stop + unit <= end && (record[stop] != 0 || (unit == 2 && record[stop + 1] != 0)))
        stop += unit;
    return std::string_view(reinterpret_cast<const char*>(record.data() + at), stop - at);
}

}  // namespace

LogEvent parse_event_record(std::span<const std::uint8_t> record, RecordText text) {
    LogEvent event;
    if (record.size() < kRecordFixedPart) return event;
    const std::size_t unit = text == RecordText::kAnsi ? 1 : 2;
    const auto utf8 = [&](std::string_view bytes) {
        return text == RecordText::kAnsi ? cp1252_to_utf8(bytes) : utf16le_to_utf8(bytes);
    };
    const std::size_t end =
        std::min<std::size_t>(record.size(), get_le<std::uint32_t>(record, record_field::kLength));
    read_fixed_fields(record, event);

    const std::string_view source = text_at(record, kRecordFixedPart, end, unit);
    event.source = utf8(source);
    event.computer = utf8(text_at(record, kRecordFixedPart + source.size() + unit, end, unit));

    const std::uint16_t count = get_le<std::uint16_t>(record, record_field::kStringCount);
    std::size_t at = get_le<std::uint32_t>(record, record_field::kStringOffset);
    for (std::uint16_t i = 0; i < count && at > 0 && at < end; ++i) {
        const std::string_view bytes = text_at(record, at, end, unit);
        event.strings.push_back(utf8(bytes));
        at += bytes.size() + unit;
    }
    const std::uint64_t data_offset = get_le<std::uint32_t>(record, record_field::kDataOffset);
    const std::uint64_t data_length = get_le<std::uint32_t>(record, record_field::kDataLength);
    if (data_offset <= end) {
        const std::uint64_t available = std::min<std::uint64_t>(data_length, end - data_offset);
        event.data.assign(record.begin() + static_cast<std::ptrdiff_t>(data_offset),
                          record.begin() + static_cast<std::ptrdiff_t>(data_offset + available));
    }
    return event;
}

}  // namespace zivirozo::logs
