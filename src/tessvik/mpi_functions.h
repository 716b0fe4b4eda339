#pragma once

#include <cstdint>

#include "common/report.h"

namespace zivirozo::tessvik {

// One whole line naming an MPI function code, the kind of request message
// sent to the I/O controller. Starts at the beginning of a line.
void write_mpi_function(const Report& report, std::uint16_t function);

}  // namespace zivirozo::tessvik
