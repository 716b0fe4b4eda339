// Dispatch as data: each family lists (code range, handler) rows; a row
// without a handler writes its fixed notice in one piece.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/adapter_header.h"
#include "common/event_fields.h"
#include "common/event_record.h"
#include "common/report.h"

namespace zivirozo {

using EventHandler = void (*)(const Report& report, const EventFields& event);

struct EventRoute {
    std::uint16_t first;
    std::uint16_t last;
    EventHandler handler;     // null for a fixed notice
    std::string_view notice;  // written when there is no handler
};

constexpr EventRoute route(std::uint16_t code, EventHandler handler) {
    return {code, code, handler, {}};
}
constexpr EventRoute route(std::uint16_t first, std::uint16_t last, EventHandler handler) {
    return {first, last, handler, {}};
}
constexpr EventRoute notice(std::uint16_t code, std::string_view text) {
    return {code, code, nullptr, text};
}

// Whether every row can be reached: none whose codes the rows before it
// already hold all of. Checked at compile time beside each route table.
constexpr bool routes_reachable(std::span<const EventRoute> routes) {
    for (std::size_t i = 0; i < routes.size(); ++i) {
        if (routes[i].first > routes[i].last) return false;
        // Walks the row's codes through the earlier rows' ranges; a code none
        // of them holds reaches this row.
        std::uint32_t code = routes[i].first;
        bool moved = true;
        while (code <= routes[i].last && moved) {
            moved = false;
            for (std::size_t j = 0; j < i; ++j) {
                if (routes[j].first <= code && code <= routes[j].last) {
                    code = std::uint32_t{routes[j].last} + 1;
                    moved = true;
                }
            }
        }
        if (code > routes[i].last) return false;
    }
    return true;
}

// Runs the first row of `family_routes`, then of the common events, that holds
// the event code; a code that neither holds gets the unknown-code dump.
void dispatch_event(const Report& report, const EventFields& event,
                    std::span<const EventRoute> family_routes);

// What every family decoder does: take the event fields, write the adapter
// header, dispatch through the family's routes, formatting in a line buffer of
// the family's size on this call's own stack.
template <std::size_t LineSize>
void decode_family_event(const EventRecord& record, zivirozo_write_fn sink, void* context,
                         std::span<const EventRoute> family_routes) {
    char line[LineSize];
    const Report report(sink, context, line);
    const EventFields event = record.event_fields();
    write_adapter_header(report, record);
    dispatch_event(report, event, family_routes);
}

}  // namespace zivirozo
