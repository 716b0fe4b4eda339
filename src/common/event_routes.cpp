#include "common/event_routes.h"

#include "common/common_events.h"
#include "common/unknown_code_dump.h"

namespace zivirozo {
namespace {

const EventRoute* find_route(std::span<const EventRoute> routes, std::uint16_t code) {
    for (const EventRoute& row : routes)
        if (code >= row.first && code <= row.last) return &row;
    return nullptr;
}

}  // namespace

void dispatch_event(const Report& report, const EventFields& event,
                    std::span<const EventRoute> family_routes) {
    const std::uint16_t code = event.event_code();
    const EventRoute* row = find_route(family_routes, code);
    if (row == nullptr) row = find_route(common_event_routes(), code);
    if (row == nullptr)
        print_unknown_code_dump(report, event);
    else if (row->handler != nullptr)
        row->handler(report, event);
    else
        report.write(row->notice);
}

}  // namespace zivirozo
