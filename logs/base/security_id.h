// Security identifiers: the text form ("S-1-5-18") that the log readers give
// and the binary form that event records store.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "little_endian.h"

namespace zivirozo::logs {

// The binary SID for its text form, or nothing when the text is not one.
std::optional<Bytes> security_id_bytes(std::string_view text);

// The text form of a binary SID, or nothing when the bytes are not one
// (wrong size for their count of subauthorities, more than 15 of them).
std::optional<std::string> security_id_text(std::span<const std::uint8_t> bytes);

}  // namespace zivirozo::logs
