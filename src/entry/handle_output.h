// The platform side of the report writer: decodes one record to an output
// handle, one platform write call per piece.
#pragma once

#include <cstdint>

namespace zivirozo {

// Returns what decode_record returns.
int decode_to_handle(void* out, const std::uint8_t* record, std::uint32_t extent);

}  // namespace zivirozo
