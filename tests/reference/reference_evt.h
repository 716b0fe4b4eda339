// The former .evt reader over libevt, kept as the reference that the tests
// compare our own reader with.
#pragma once

#include <cstdint>
#include <span>

#include "logreader/record_sink.h"

namespace zivirozo::tool::reference {

void read_evt(std::span<const std::uint8_t> file, RecordSink& sink);

}  // namespace zivirozo::tool::reference
