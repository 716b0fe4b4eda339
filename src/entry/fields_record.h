// An event given by its fields, laid out as the ANSI record the decoder reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zivirozo {

struct EventFieldsIn {
    const char* source;  // NUL-terminated
    std::uint32_t event_id;
    const char* const* strings;  // `string_count` NUL-terminated strings
    std::size_t string_count;
    const std::uint8_t* data;
    std::size_t data_size;
};

// Lays the fields out in `out` as ReadEventLogA hands a record on: the fixed
// part, the source, an empty computer name, no SID, the strings, the data,
// padded to a DWORD, and the trailing length. Returns the record's length,
// or 0 when it does not fit `out` (or the string count does not fit its
// 16-bit field).
std::size_t lay_out_event_record(const EventFieldsIn& fields, std::span<std::uint8_t> out);

}  // namespace zivirozo
