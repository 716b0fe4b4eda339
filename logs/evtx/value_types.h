// The types of substitution values and their text, as the event log service
// renders insertion strings: integers in decimal, hexadecimal types as 0x...,
// GUIDs in braces, SIDs as S-1-..., times in ISO 8601 UTC, binary as hex.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "logs/base/binary_xml_codes.h"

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

// The value as an unsigned number, for integer types of any width.
std::optional<std::uint64_t> value_number(std::uint8_t type, std::span<const std::uint8_t> bytes);

}  // namespace zivirozo::logs::evtx
