// Security identifiers: the text form ("S-1-5-18") that the log readers give
// and the binary form that event records store.
#pragma once

#include <optional>
#include <string_view>

#include "little_endian.h"

namespace zivirozo::tool {

// The binary SID for its text form, or nothing when the text is not one.
std::optional<Bytes> security_id_bytes(std::string_view text);

}  // namespace zivirozo::tool
