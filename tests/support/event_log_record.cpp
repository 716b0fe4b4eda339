/*
 * Builds each event log record in one growing buffer: a zeroed 56-byte header, the two names, the
 * strings, the data and a trailing length. Header offsets are filled in last, once the layout is
 * known. A packet is serialised separately and becomes the record's data. put16 and put32
 * overwrite bytes that must already exist, while append_text and align4 extend the buffer. Numbers
 * are stored low byte first.
 */
#include "support/event_log_record.h"

namespace zivirozo::testing {
namespace {

void put16(Bytes& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void append_text(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void align4(Bytes& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

}  // namespace

Bytes ErrorLogPacket::bytes() const {
    Bytes out(56 + 4 * extra_dump_words, 0);
    // The size must fit one byte, so extra_dump_words can be at most 55: 16 + 4 * 59 = 252, while
    // 56 would give 256 and wrap to 0.
    out[2] = static_cast<std::uint8_t>(16 + 4 * (4 + extra_dump_words));  // DumpDataSize
    put32(out, 12, 0xC004000B);                                           // ErrorCode
    put32(out, 16, unique_value);
    put32(out, 40, 0xFFFFFF00u | path_id);  // the upper bytes are never read
    put32(out, 44, 0xFFFFFF00u | target_id);
    put32(out, 48, 0xFFFFFF00u | lun);
    put32(out, 52, event_word);
    for (std::uint32_t i = 0; i < extra_dump_words; ++i) put32(out, 56 + 4 * i, 0xA5A50000u | i);
    return out;
}

Bytes EventLogRecord::bytes() const {
    Bytes out(56, 0);
    put32(out, 4, 0x654C664C);  // "LfLe"
    put32(out, 8, record_number);
    put32(out, 12, time_generated);
    put32(out, 16, time_generated);
    put32(out, 20, event_id);
    put16(out, 24, event_type);
    append_text(out, source);
    append_text(out, computer);
    align4(out);
    const auto sid_and_strings = static_cast<std::uint32_t>(out.size());
    for (const std::string& s : strings) append_text(out, s);
    for (std::uint32_t i = 0; i < data_misalignment; ++i) out.push_back(0xEE);
    const auto data_at = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), data.begin(), data.end());
    align4(out);
    // With the default names and string and a 56-byte packet, the strings start at 76 and the data
    // at 94, ending at 150. Padding makes that 152, so the total is 156.
    const auto total = static_cast<std::uint32_t>(out.size() + 4);
    out.resize(total);
    put32(out, total - 4, total);  // the trailing copy of Length

    // Overrides change header fields only, after the layout is done, so the sections and the
    // trailing length keep their real positions and values.
    put32(out, 0, length.value_or(total));
    put16(out, 26, num_strings.value_or(static_cast<std::uint16_t>(strings.size())));
    put32(out, 36, string_offset.value_or(strings.empty() ? 0 : sid_and_strings));
    put32(out, 44, sid_and_strings);  // UserSidOffset, with UserSidLength 0
    put32(out, 48, data_length.value_or(static_cast<std::uint32_t>(data.size())));
    put32(out, 52, data_offset.value_or(data_at));
    return out;
}

std::uint32_t field32(const Bytes& record, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(record[offset + i]) << (8 * i);
    return value;
}

Bytes adapter_event(const std::string& source, const ErrorLogPacket& packet) {
    EventLogRecord record;
    record.source = source;
    record.data = packet.bytes();
    return record.bytes();
}

Bytes bare_event(const std::string& source, std::uint32_t event_word, std::uint32_t unique_value) {
    EventLogRecord record;
    record.source = source;
    record.strings.clear();
    record.data = ErrorLogPacket{.event_word = event_word, .unique_value = unique_value}.bytes();
    return record.bytes();
}

}  // namespace zivirozo::testing
