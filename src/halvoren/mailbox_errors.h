// Failed mailbox commands: the firmware's completion status, the command that
// was issued, and the two mailbox registers it left behind.
#pragma once

#include <cstdint>

#include "common/event_fields.h"
#include "common/report.h"

namespace zivirozo::halvoren {

// Event class 0x4000: the event code is the completion status, the event
// parameter the command code.
void print_mailbox_error(const Report& report, const EventFields& event);

// The status's text, or "Unknown error code!".
void mailbox_status_text(const Report& report, std::uint16_t status);

// The command's symbolic name and description, or "Unknown Mailbox Command".
void mailbox_command_text(const Report& report, std::uint16_t command);

}  // namespace zivirozo::halvoren
