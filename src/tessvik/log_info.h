#pragma once

#include <cstdint>

#include "common/report.h"

namespace zivirozo::tessvik {

// The IOC's 32-bit log info value and its meaning: one line, or two for a
// state change, whose low 16 bits are a fault code. Starts at the beginning
// of a line and ends with a line end.
void write_log_info(const Report& report, std::uint32_t value);

}  // namespace zivirozo::tessvik
