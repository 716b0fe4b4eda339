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
    plan.event_data = child(document, event, "EventData");
    plan.user_data = child(document, event, "UserData");
    return plan;
}

}  // namespace zivirozo::logs::evtx
