// Where a template keeps the fields of a classic event: for each, the
// attribute value or element content that holds it, found once per template
// so that a record's fields are read from their substitution slots without
// walking its tree.
#pragma once

#include <cstdint>
#include <vector>

#include "logs/evtx/document.h"

namespace zivirozo::logs::evtx {

// The substitution slots of a record's event ID, qualifiers and time
// created, when each is one substitution or not there at all (kNone): read
// straight from the record's values, with no walk of the pieces.
struct IdentitySlots {
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    std::uint32_t event_id = kNone;
    std::uint32_t qualifiers = kNone;
    std::uint32_t time_created = kNone;
    bool planned = false;  // false: some field is built of other pieces
};

struct FieldPlan {
    using Pieces = std::vector<Piece>;
    const Pieces* provider_name = nullptr;
    const Pieces* event_source_name = nullptr;
    const Pieces* event_id = nullptr;
    const Pieces* qualifiers = nullptr;
    const Pieces* level = nullptr;
    const Pieces* time_created = nullptr;
    const Pieces* computer = nullptr;
    const Pieces* channel = nullptr;
    const Pieces* user_id = nullptr;
    const Element* event = nullptr;
    const Element* event_data = nullptr;
    const Element* user_data = nullptr;
    // The Event element's content holds binary XML values, in which the
    // fields may be found instead.
    bool nested = false;
    IdentitySlots identity;
};

// The plan of a tree whose root is an Event element; empty otherwise.
FieldPlan make_field_plan(const Document& document);

}  // namespace zivirozo::logs::evtx
