// SCSI commands that the ISP controller completed with an error, as initiator
// or in target mode: the completion status and the flag words it returned.
#pragma once

#include <cstdint>

#include "common/event_fields.h"
#include "common/report.h"

namespace zivirozo::halvoren {

// 0xF001: the unique value holds the status flags (high half) and the state
// flags (low half) of the initiator's completion.
void print_isp_initiator_error(const Report& report, const EventFields& event);

// 0xF002: the unique value holds the control flags (high half) and the
// exchange ID (low half) of the target-mode completion.
void print_isp_target_error(const Report& report, const EventFields& event);

// The initiator's completion status text, or "Unknown Completion Status".
void initiator_completion_text(const Report& report, std::uint16_t status);

// The target's completion status text, or "Unknown Completion Status".
void target_status_text(const Report& report, std::uint16_t status);

}  // namespace zivirozo::halvoren
