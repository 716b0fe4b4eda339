// Driver events of this family that report on the adapter itself.
#pragma once

#include "common/event_fields.h"
#include "common/report.h"

namespace zivirozo::halvoren {

// 0xF00D: the RISC processor's parity check fired; the event parameter is the
// HCCR, whose bits 0 to 2 name where.
void print_risc_parity_error(const Report& report, const EventFields& event);

// 0xF01B: the driver's adapter-control routine ran.
void print_adapter_control(const Report& report, const EventFields& event);

}  // namespace zivirozo::halvoren
