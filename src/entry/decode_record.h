#pragma once

#include <cstdint>

#include "zivirozo/zivirozo.h"

namespace zivirozo {

// Picks the family decoder by the record's source name and runs it.
// Returns 1 when a decoder ran, 0 when the record is not for this library.
int decode_record(const std::uint8_t* record, std::uint32_t extent, zivirozo_write_fn sink,
                  void* context);

}  // namespace zivirozo
