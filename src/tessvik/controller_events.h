// The controller events that only the MPI-based family logs.
#pragma once

#include <string_view>

#include "common/event_fields.h"
#include "common/report.h"

namespace zivirozo::tessvik {

// Notices written in one piece; nothing is taken from the event data.
inline constexpr std::string_view kInvalidFirmwareImage = "\r\n----->Invalid firmware image.\r\n";
inline constexpr std::string_view kResetFailed = "\r\n----->FC Controller failed to reset.\r\n";
inline constexpr std::string_view kReadyFailed =
    "\r\n----->FC Controller failed to go to Ready state.\r\n";
inline constexpr std::string_view kDiagnosticMessagesFailed =
    "\r\n----->Failure in Diagnostic Messages.\r\n";

// The event parameter is the IOC status of the failed request.
void print_ioc_error(const Report& report, const EventFields& event);

// Target mode: the event parameter is the index the firmware rejected.
void print_invalid_io_index(const Report& report, const EventFields& event);
void print_invalid_initiator_index(const Report& report, const EventFields& event);
void print_initiator_not_logged_in(const Report& report, const EventFields& event);

// The unique value is the IOC's log info, the event parameter the MPI function.
void print_log_info_requested(const Report& report, const EventFields& event);

// The event parameter is the ELS command code, or 0xFFFF for a link-service
// post reply that needs no response.
void print_link_service_event(const Report& report, const EventFields& event);

// The event parameter is the function code, the unique value the doorbell.
void print_unknown_function_code(const Report& report, const EventFields& event);

// The event parameter is the doorbell error code, the unique value the
// doorbell command, whose top byte is its MPI function.
void print_doorbell_command_error(const Report& report, const EventFields& event);

// The event parameter is the IOC status, unique value byte 0 the
// priority/reason byte of the posted command buffer.
void print_command_buffer_post_error(const Report& report, const EventFields& event);

}  // namespace zivirozo::tessvik
