#include "record_builder.h"

#include <algorithm>

#include "common/event_record_tail.h"
#include "common/security_id.h"
#include "common/text_encoding.h"

namespace zivirozo::tool {
namespace {

constexpr std::uint32_t kSignature = 0x654C664C;  // "LfLe"
constexpr std::size_t kFixedPart = 56;

void append_ansi_text(Bytes& out, std::string_view utf8, std::string& scratch) {
    scratch.clear();
    append_utf8_as_cp1252(utf8, scratch);
    append_bytes(out, scratch);
    out.push_back(0);
}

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

void build_ansi_record(const LogEvent& event, std::string_view source, Bytes& out) {
    std::string scratch;
    out.assign(kFixedPart, 0);
    put_le(out, 4, kSignature);
    put_le(out, 8, event.record_number);
    put_le(out, 12, event.time_generated);
    put_le(out, 16, event.time_written);
    put_le(out, 20, event.event_id);
    put_le(out, 24, event.event_type);
    put_le(out, 26,
           static_cast<std::uint16_t>(std::min<std::size_t>(event.strings.size(), 0xFFFF)));
    put_le(out, 28, event.event_category);
    append_ansi_text(out, source, scratch);
    append_ansi_text(out, event.computer, scratch);
    pad_to(out, 4);  // the SID is DWORD-aligned

    finish_event_record(out, event,
                        event.user_sid.empty() ? std::nullopt : security_id_bytes(event.user_sid),
                        [&scratch](Bytes& bytes, const std::string& text) {
                            append_ansi_text(bytes, text, scratch);
                        });
}

LogEvent parse_event_record(std::span<const std::uint8_t> record, RecordText text) {
    LogEvent event;
    if (record.size() < kFixedPart) return event;
    const std::size_t unit = text == RecordText::kAnsi ? 1 : 2;
    const auto utf8 = [&](std::string_view bytes) {
        return text == RecordText::kAnsi ? cp1252_to_utf8(bytes) : utf16le_to_utf8(bytes);
    };
    const std::size_t end = std::min<std::size_t>(record.size(), get_le<std::uint32_t>(record, 0));
    event.record_number = get_le<std::uint32_t>(record, 8);
    event.time_generated = get_le<std::uint32_t>(record, 12);
    event.time_written = get_le<std::uint32_t>(record, 16);
    event.event_id = get_le<std::uint32_t>(record, 20);
    event.event_type = get_le<std::uint16_t>(record, 24);
    event.event_category = get_le<std::uint16_t>(record, 28);

    const std::string_view source = text_at(record, kFixedPart, end, unit);
    event.source = utf8(source);
    event.computer = utf8(text_at(record, kFixedPart + source.size() + unit, end, unit));

    const std::uint16_t count = get_le<std::uint16_t>(record, 26);
    std::size_t at = get_le<std::uint32_t>(record, 36);
    for (std::uint16_t i = 0; i < count && at > 0 && at < end; ++i) {
        const std::string_view bytes = text_at(record, at, end, unit);
        event.strings.push_back(utf8(bytes));
        at += bytes.size() + unit;
    }
    const std::uint64_t data_offset = get_le<std::uint32_t>(record, 52);
    const std::uint64_t data_length = get_le<std::uint32_t>(record, 48);
    if (data_offset <= end) {
        const std::uint64_t available = std::min<std::uint64_t>(data_length, end - data_offset);
        event.data.assign(record.begin() + static_cast<std::ptrdiff_t>(data_offset),
                          record.begin() + static_cast<std::ptrdiff_t>(data_offset + available));
    }
    return event;
}

}  // namespace zivirozo::tool
