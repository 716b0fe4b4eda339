#pragma once

#include <cstdint>

#include "common/report.h"

namespace zivirozo::tessvik {

// The doorbell register image and what its fields say: IOC state (with the
// fault code in the fault state), doorbell in use, who initialised the IOC.
// Starts at the beginning of a line and ends with a line end.
void write_doorbell_state(const Report& report, std::uint32_t doorbell);

}  // namespace zivirozo::tessvik
