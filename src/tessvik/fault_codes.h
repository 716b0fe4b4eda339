#pragma once

#include <cstdint>

#include "common/report.h"

namespace zivirozo::tessvik {

// One line naming an IOC fault code; the code itself is not shown.
void write_fault_code(const Report& report, std::uint16_t code);

}  // namespace zivirozo::tessvik
