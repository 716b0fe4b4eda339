#include "halvoren/halvoren_decoder.h"

#include "common/adapter_header.h"
#include "common/event_routes.h"

namespace zivirozo::halvoren {
namespace {

// The family's own events, ahead of the common events and the unknown-code dump.
// None are decoded yet: every family-specific code ends in the dump.
constexpr std::span<const EventRoute> kHalvorenRoutes{};

}  // namespace

void decode(const EventRecord& record, zivirozo_write_fn sink, void* context) {
    char line[512];
    const Report report(sink, context, line);
    const EventFields event = record.event_fields();
    write_adapter_header(report, record);
    dispatch_event(report, event, kHalvorenRoutes);
}

}  // namespace zivirozo::halvoren
