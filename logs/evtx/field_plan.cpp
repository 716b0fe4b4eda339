#include "logs/evtx/field_plan.h"

#include <string_view>

namespace zivirozo::logs::evtx {
namespace {

const Element* child(const Document& document, const Element& parent, std::string_view name) {
    for (const Piece& piece : parent.content)
        if (piece.kind == Piece::kElement && document.elements[piece.index].name == name)
            return &document.elements[piece.index];
    return nullptr;
}

const FieldPlan::Pieces* attribute_value(const Element* element, std::string_view name) {
    if (!element) return nullptr;
    const Attribute* found = element->attribute(name);
    return found ? &found->value : nullptr;
}

const FieldPlan::Pieces* content_of(const Element* element) {
    return element ? &element->content : nullptr;
}

// The slot of a field that is one substitution, kNone for a field not there;
// false when the field is built of other pieces.
bool slot_of(const FieldPlan::Pieces* pieces, std::uint32_t& slot) {
    slot = IdentitySlots::kNone;
    if (!pieces) return true;
    if (pieces->size() != 1 || (*pieces)[0].kind != Piece::kSubstitution) return false;
    slot = (*pieces)[0].slot;
    return true;
}

}  // namespace

FieldPlan make_field_plan(const Document& document) {
    FieldPlan plan;
    if (!document.has_root) return plan;
    const Element& event = document.elements[document.root];
    for (const Piece& piece : event.content) plan.nested |= piece.kind == Piece::kSubstitution;
    if (event.name != "Event") return plan;
    plan.event = &event;
    if (const Element* system = child(document, event, "System")) {
        const Element* provider = child(document, *system, "Provider");
        plan.provider_name = attribute_value(provider, "Name");
        plan.event_source_name = attribute_value(provider, "EventSourceName");
        const Element* event_id = child(document, *system, "EventID");
        plan.event_id = content_of(event_id);
        plan.qualifiers = attribute_value(event_id, "Qualifiers");
        plan.level = content_of(child(document, *system, "Level"));
        plan.time_created = attribute_value(child(document, *system, "TimeCreated"), "SystemTime");
        plan.computer = content_of(child(document, *system, "Computer"));
        plan.channel = content_of(child(document, *system, "Channel"));
        plan.user_id = attribute_value(child(document, *system, "Security"), "UserID");
    }
    IdentitySlots& identity = plan.identity;
    identity.planned = slot_of(plan.event_id, identity.event_id) &&
                       slot_of(plan.qualifiers, identity.qualifiers) &&
                       slot_of(plan.time_created, identity.time_created);
    plan.event_data = child(document, event, "EventData");
    plan.user_data = child(document, event, "UserData");
    return plan;
}

}  // namespace zivirozo::logs::evtx
