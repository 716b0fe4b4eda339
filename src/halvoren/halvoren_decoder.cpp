#include "halvoren/halvoren_decoder.h"

#include "common/event_routes.h"
#include "halvoren/adapter_events.h"
#include "halvoren/async_events.h"
#include "halvoren/io_completion_errors.h"
#include "halvoren/mailbox_errors.h"

namespace zivirozo::halvoren {
namespace {

// The family's own events, ahead of the common events and the unknown-code
// dump. Classes 0x4000 and 0x8000 are taken whole: their handlers have texts
// of their own for codes they do not know, so none of them is ever dumped.
constexpr EventRoute kHalvorenRoutes[] = {
    route(0x4000, 0x4FFF, print_mailbox_error),
    route(0x8000, 0x8FFF, print_async_event),
    route(0xF001, print_isp_initiator_error),
    route(0xF002, print_isp_target_error),
    notice(0xF008, "\r\n----->Bus Scan Initiated.\r\n"),
    notice(0xF009, "\r\n----->Firmware checksum error.\r\n"),
    notice(0xF00A, "\r\n----->Firmware failed to start.\r\n"),
    notice(0xF00B, "\r\n----->Firmware failed to initialize.\r\n"),
    notice(0xF00C, "\r\n----->Firmware load error.\r\n"),
    route(0xF00D, print_risc_parity_error),
    route(0xF01B, print_adapter_control),
};
static_assert(routes_reachable(kHalvorenRoutes));

}  // namespace

void decode(const EventRecord& record, zivirozo_write_fn sink, void* context) {
    decode_family_event<512>(record, sink, context, kHalvorenRoutes);
}

}  // namespace zivirozo::halvoren
