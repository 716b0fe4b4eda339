#pragma once

#include <cstdint>

#include "common/report.h"

namespace zivirozo::tessvik {

// Completes a line that shows an IOC status in hexadecimal: the status's name
// and the line end, as two pieces.
void write_ioc_status(const Report& report, std::uint16_t status);

}  // namespace zivirozo::tessvik
