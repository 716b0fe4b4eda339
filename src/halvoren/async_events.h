// Events the firmware announces on its own through the mailbox registers:
// resets, loop state, port database and fabric changes, fast posts.
#pragma once

#include <cstdint>

#include "common/event_fields.h"
#include "common/report.h"

namespace zivirozo::halvoren {

// Event class 0x8000: mailbox registers 0 to 3 are the event code, the event
// parameter and the unique value's high and low halves.
void print_async_event(const Report& report, const EventFields& event);

// The event's title, or "Unknown Event:".
void async_event_text(const Report& report, std::uint16_t code);

// Where loop initialization stalled, or "Unknown state".
void loop_init_state_text(const Report& report, std::uint16_t state);

}  // namespace zivirozo::halvoren
