#pragma once

#include "common/event_fields.h"
#include "common/report.h"

namespace zivirozo::tessvik {

// An event notification from the I/O controller: the event parameter is the
// MPI event code, the unique value its data.
void print_mpi_async_event(const Report& report, const EventFields& event);

}  // namespace zivirozo::tessvik
