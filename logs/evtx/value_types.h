// The types of substitution values and their text, as the event log service
// renders insertion strings: integers in decimal, hexadecimal types as 0x...,
// GUIDs in braces, SIDs as S-1-..., times in ISO 8601 UTC, binary as hex.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "logs/base/binary_xml_codes.h"
#include "logs/evtx/cursor.h"

namespace zivirozo::logs::evtx {

namespace value_type = binary_xml::value_type;

// The texts of one value: one for a single value, one per item for an array.
// Strings end at their first NUL, as the service shows them.
void value_texts(std::uint8_t type, std::span<const std::uint8_t> bytes,
                 std::vector<std::string>& out);

// One value as one text; the items of an array joined with ", ". Appended
// to `out`, the readers build a field's text in the event's own string.
std::string value_text(std::uint8_t type, std::span<const std::uint8_t> bytes);
void append_value_text(std::uint8_t type, std::span<const std::uint8_t> bytes, std::string& out);

// The width of each integer type's values; 0 for the other types. Made into
// a table of every type at compile time: each record's event ID, qualifiers
// and level look their type up.
struct IntegerWidth {
    std::uint8_t type, width;
};
constexpr IntegerWidth kIntegerWidths[] = {
    {value_type::kInt8, 1},     {value_type::kUInt8, 1},  {value_type::kInt16, 2},
    {value_type::kUInt16, 2},   {value_type::kInt32, 4},  {value_type::kUInt32, 4},
    {value_type::kInt64, 8},    {value_type::kUInt64, 8}, {value_type::kHexInt32, 4},
    {value_type::kHexInt64, 8},
};
constexpr std::array<std::uint8_t, 256> make_integer_width_table() {
    std::array<std::uint8_t, 256> widths{};
    for (const IntegerWidth& row : kIntegerWidths) widths[row.type] = row.width;
    return widths;
}
inline constexpr std::array<std::uint8_t, 256> kIntegerWidthOf = make_integer_width_table();

constexpr std::size_t integer_width(std::uint8_t type) {
    return kIntegerWidthOf[type];
}

// The value as an unsigned number, for integer types of any width. Every
// record's event ID and qualifiers are read so: inline, one load.
inline std::optional<std::uint64_t> value_number(std::uint8_t type,
                                                 std::span<const std::uint8_t> bytes) {
    const std::size_t width = integer_width(type);
    if (width == 0 || bytes.size() != width) return std::nullopt;
    return load_le(bytes.data(), width);
}

}  // namespace zivirozo::logs::evtx
