#pragma once

#include "common/event_fields.h"
#include "common/report.h"

namespace zivirozo {

// The fallback for a code that no handler takes: every byte of the event
// data in hexadecimal, rows of 16, groups of 4.
void print_unknown_code_dump(const Report& report, const EventFields& event);

}  // namespace zivirozo
