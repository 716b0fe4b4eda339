// The libevtx-based reader the tool used before ours, as the reference of
// the differential test; the one place the tests reach it.
#pragma once

#include <cstdint>
#include <span>

#include "zivirozo/logs/record_sink.h"

namespace zivirozo::logs::testing {

void read_with_reference(std::span<const std::uint8_t> file, RecordSink& sink);

}  // namespace zivirozo::logs::testing
