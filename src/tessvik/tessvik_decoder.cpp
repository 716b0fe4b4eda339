#include "tessvik/tessvik_decoder.h"

#include "common/event_routes.h"
#include "tessvik/controller_events.h"
#include "tessvik/mpi_async_events.h"

namespace zivirozo::tessvik {
namespace {

// The family's own events, by event code alone: this controller has no
// mailbox or asynchronous event classes, so a code of those ranges is unknown
// like any other. The common events and the unknown-code dump follow.
constexpr EventRoute kTessvikRoutes[] = {
    route(0xF001, 0xF002, print_ioc_error),
    notice(0xF009, kInvalidFirmwareImage),
    route(0xF00E, print_invalid_io_index),
    route(0xF00F, print_invalid_initiator_index),
    route(0xF010, print_initiator_not_logged_in),
    route(0xF011, print_log_info_requested),
    route(0xF012, print_link_service_event),
    route(0xF013, print_unknown_function_code),
    route(0xF014, print_doorbell_command_error),
    notice(0xF015, kResetFailed),
    notice(0xF016, kReadyFailed),
    notice(0xF017, kDiagnosticMessagesFailed),
    route(0xF018, print_mpi_async_event),
    route(0xF019, print_command_buffer_post_error),
};
static_assert(routes_reachable(kTessvikRoutes));

}  // namespace

void decode(const EventRecord& record, zivirozo_write_fn sink, void* context) {
    decode_family_event<256>(record, sink, context, kTessvikRoutes);
}

}  // namespace zivirozo::tessvik
