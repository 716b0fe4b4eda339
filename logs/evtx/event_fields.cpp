#include "logs/evtx/event_fields.h"

#include <string_view>

#include "logs/base/calendar.h"
#include "logs/evtx/field_plan.h"
#include "logs/evtx/value_types.h"
#include "logs/field_text.h"

namespace zivirozo::logs::evtx {
namespace {

using Pieces = FieldPlan::Pieces;

// A document with the values that fill its substitutions.
struct Scope {
    std::span<const std::uint8_t> chunk;
    const Document& document;
    const std::vector<Value>& values;

    const Value* value(const Piece& piece) const {
        return piece.slot < values.size() ? &values[piece.slot] : nullptr;
    }
    std::span<const std::uint8_t> bytes(const Value& v) const {
        return chunk.subspan(v.offset, v.size);
    }
    const Element& element(const Piece& piece) const { return document.elements[piece.index]; }
};

// The text of the pieces, appended to `out`: fields are built in the
// event's own strings, whose room is kept from record to record.
void append_text_of(const Scope& scope, const Pieces& pieces, std::string& out) {
    for (const Piece& piece : pieces) {
        if (piece.kind == Piece::kText) {
            out += scope.document.texts[piece.index];
        } else if (piece.kind == Piece::kSubstitution) {
            const Value* v = scope.value(piece);
            if (v && v->type != value_type::kBinaryXml)
                append_value_text(v->type, scope.bytes(*v), out);
        }
    }
}

std::string text_of(const Scope& scope, const Pieces& pieces) {
    std::string out;
    append_text_of(scope, pieces, out);
    return out;
}

const Value* single_value(const Scope& scope, const Pieces& pieces) {
    if (pieces.size() != 1 || pieces[0].kind != Piece::kSubstitution) return nullptr;
    return scope.value(pieces[0]);
}

// The number of pieces that are not one integer value, read from their text.
// Kept out of line: its string would weigh on every record's fast path.
[[gnu::noinline]] std::uint64_t number_of_pieces_text(const Scope& scope, const Pieces& pieces) {
    return number_of_text(text_of(scope, pieces));
}

inline std::uint64_t number_of(const Scope& scope, const Pieces* pieces) {
    if (!pieces) return 0;
    if (const Value* v = single_value(scope, *pieces))
        if (const auto number = value_number(v->type, scope.bytes(*v))) return *number;
    return number_of_pieces_text(scope, *pieces);
}

// The seconds, and in `ticks` what the time holds under a second.
std::int64_t time_of(const Scope& scope, const Pieces* pieces, std::uint32_t& ticks) {
    ticks = 0;
    if (!pieces) return 0;
    if (const Value* v = single_value(scope, *pieces)) {
        if (v->type == value_type::kFileTime && v->size == 8) {
            return unix_seconds_of_filetime(load_le(scope.chunk.data() + v->offset, 8), ticks);
        }
    }
    return seconds_of_system_time(text_of(scope, *pieces));
}

// An element whose only content is an optional substitution with no value
// is left out of the event, as if it were not there.
bool left_out(const Scope& scope, const Element& element) {
    for (const Piece& piece : element.content) {
        if (piece.kind != Piece::kSubstitution || !piece.optional) return false;
        const Value* v = scope.value(piece);
        if (v && v->type != value_type::kNull) return false;
    }
    return !element.content.empty();
}

void binary_of(const Scope& scope, const Element& element, std::vector<std::uint8_t>& out) {
    out.clear();
    if (const Value* v = single_value(scope, element.content);
        v && v->type == value_type::kBinary) {
        const auto bytes = scope.bytes(*v);
        out.assign(bytes.begin(), bytes.end());
        return;
    }
    bytes_of_hex_text(text_of(scope, element.content), out);
}

constexpr int kMaxNesting = 8;

// Compared as views, whose sizes are compared first: most names in the
// walk ("Data") differ in size from those looked for, and need no memcmp.
bool named(const Element& element, std::string_view name) {
    return std::string_view(element.name) == name;
}

class DetailsWalk {
  public:
    DetailsWalk(const RecordScope& record, LogEvent& event, StringSlots& slots, bool text)
        : record_(record), event_(event), slots_(slots), text_(text) {}

    // The insertion strings of one element: one per item of an array value.
    void push_strings(const Scope& scope, const Element& element) {
        if (!text_) return;
        if (const Value* v = single_value(scope, element.content);
            v && (v->type & value_type::kArray)) {
            slots_.keep(event_.strings, strings_);
            value_texts(v->type, scope.bytes(*v), event_.strings);
            strings_ = event_.strings.size();
            return;
        }
        append_text_of(scope, element.content, next_string());
    }

    // The event's next insertion string, empty: the strings of the record
    // before are reused, their room kept.
    std::string& next_string() { return slots_.next(event_.strings, strings_++); }

    // Each binary XML value among `pieces` as a scope of its own.
    template <typename Each>
    void nested(const Scope& scope, const Pieces& pieces, int depth, Each each) {
        if (depth >= kMaxNesting) throw Malformed("binary XML values nest too deeply");
        for (const Piece& piece : pieces) {
            if (piece.kind != Piece::kSubstitution) continue;
            const Value* v = scope.value(piece);
            if (!v || v->type != value_type::kBinaryXml || v->size == 0) continue;
            Fragment fragment;
            parse_fragment(record_.chunk, v->offset, std::size_t{v->offset} + v->size,
                           record_.definitions, fragment);
            const Scope inner{record_.chunk, *fragment.document, fragment.values};
            each(inner, inner.document.elements[inner.document.root], depth + 1);
        }
    }

    void event_data(const Scope& scope, const Element& parent, int depth) {
        for (const Piece& piece : parent.content) {
            if (piece.kind != Piece::kElement) continue;
            event_data_child(scope, scope.element(piece));
        }
        nested(scope, parent.content, depth, [&](const Scope& inner, const Element& root, int d) {
            if (named(root, "EventData"))
                event_data(inner, root, d);
            else
                event_data_child(inner, root);
        });
    }

    void event_data_child(const Scope& scope, const Element& element) {
        if (named(element, "Binary")) {
            if (text_) binary_of(scope, element, event_.data);
        } else if (!left_out(scope, element)) {
            push_strings(scope, element);
        }
    }

    // The values under UserData in document order: each element's attribute
    // values (but its namespace), then a leaf element's text, unless the
    // attributes were all it had.
    void user_data(const Scope& scope, const Element& element, int depth) {
        bool attributes = false;
        if (&element != user_data_root_) {
            for (const Attribute& attribute : element.attributes) {
                if (attribute.name.rfind("xmlns", 0) == 0) continue;
                if (text_) append_text_of(scope, attribute.value, next_string());
                attributes = true;
            }
        }
        bool leaf = true;
        for (const Piece& piece : element.content) {
            if (piece.kind == Piece::kElement) {
                leaf = false;
                user_data(scope, scope.element(piece), depth);
            }
        }
        bool nested_found = false;
        nested(scope, element.content, depth, [&](const Scope& inner, const Element& root, int d) {
            nested_found = true;
            user_data(inner, root, d);
        });
        if (leaf && !nested_found && &element != user_data_root_ && !left_out(scope, element) &&
            !(attributes && element.content.empty()))
            push_strings(scope, element);
    }

    void run(const Scope& scope, const FieldPlan& plan) {
        walk(scope, plan);
        slots_.keep(event_.strings, strings_);
    }

  private:
    void walk(const Scope& scope, const FieldPlan& plan) {
        if (plan.event_data) {
            event_data(scope, *plan.event_data, 0);
        } else if (plan.user_data) {
            user_data_root_ = plan.user_data;
            user_data(scope, *plan.user_data, 0);
        } else if (plan.nested && plan.event) {
            // The event's data as a binary XML value of its own.
            nested(scope, plan.event->content, 0,
                   [&](const Scope& inner, const Element& root, int depth) {
                       if (named(root, "EventData")) {
                           event_data(inner, root, depth);
                       } else if (named(root, "UserData")) {
                           user_data_root_ = &root;
                           user_data(inner, root, depth);
                       }
                   });
        }
    }

    const RecordScope& record_;
    LogEvent& event_;
    StringSlots& slots_;
    const Element* user_data_root_ = nullptr;
    bool text_;                // false: the walk only checks what it passes
    std::size_t strings_ = 0;  // the insertion strings written
};

Scope scope_of(const RecordScope& record) {
    return {record.chunk, *record.fragment.document, record.fragment.values};
}

}  // namespace

void read_source(const RecordScope& record, LogEvent& event) {
    const Scope scope = scope_of(record);
    const FieldPlan& plan = *record.fragment.plan;
    event.source.clear();
    if (plan.event_source_name) append_text_of(scope, *plan.event_source_name, event.source);
    if (event.source.empty() && plan.provider_name)
        append_text_of(scope, *plan.provider_name, event.source);
}

namespace {

// The number in `slot` as number_of reads one substitution: a value not
// there or null has no text and reads as 0. False for a value of another
// type, whose text is read.
inline bool planned_number(const Scope& scope, std::uint32_t slot, std::uint64_t& number) {
    number = 0;
    if (slot >= scope.values.size()) return true;
    const Value& v = scope.values[slot];
    if (v.type == value_type::kNull) return true;
    const auto read = value_number(v.type, scope.bytes(v));
    if (!read) return false;
    number = *read;
    return true;
}

// read_identity from the slots of the plan; false, the event untouched, where
// it has none or a value is not of the type read so.
bool read_planned_identity(const Scope& scope, const IdentitySlots& slots, LogEvent& event) {
    if (!slots.planned) return false;
    std::uint64_t low = 0;
    std::uint64_t qualifiers = 0;
    if (!planned_number(scope, slots.event_id, low) ||
        !planned_number(scope, slots.qualifiers, qualifiers))
        return false;
    std::int64_t seconds = 0;
    std::uint32_t ticks = 0;
    if (slots.time_created != IdentitySlots::kNone) {
        // Only a FILETIME is read here; a time of any other kind, or none, is
        // read from its text.
        if (slots.time_created >= scope.values.size()) return false;
        const Value& v = scope.values[slots.time_created];
        if (v.type != value_type::kFileTime || v.size != 8) return false;
        seconds = unix_seconds_of_filetime(load_le(scope.chunk.data() + v.offset, 8), ticks);
    }
    event.event_id = static_cast<std::uint32_t>(qualifiers & 0xFFFF) << 16 |
                     static_cast<std::uint32_t>(low & 0xFFFF);
    event.time_generated = seconds;
    event.time_generated_ticks = ticks;
    return true;
}

// read_identity through the pieces of each field; out of line, so that the
// planned way needs none of its room.
[[gnu::noinline]] void read_identity_of_pieces(const Scope& scope, const FieldPlan& plan,
                                               LogEvent& event) {
    const auto low = static_cast<std::uint32_t>(number_of(scope, plan.event_id) & 0xFFFF);
    const auto qualifiers = static_cast<std::uint32_t>(number_of(scope, plan.qualifiers) & 0xFFFF);
    event.event_id = qualifiers << 16 | low;
    event.time_generated = time_of(scope, plan.time_created, event.time_generated_ticks);
}

}  // namespace

void read_identity(const RecordScope& record, LogEvent& event) {
    const Scope scope = scope_of(record);
    const FieldPlan& plan = *record.fragment.plan;
    if (!read_planned_identity(scope, plan.identity, event))
        read_identity_of_pieces(scope, plan, event);
}

void read_details(const RecordScope& record, LogEvent& event, bool text) {
    StringSlots slots;
    read_details(record, event, slots, text);
}

void read_details(const RecordScope& record, LogEvent& event, StringSlots& slots, bool text) {
    const Scope scope = scope_of(record);
    const FieldPlan& plan = *record.fragment.plan;
    // What clear_details empties, but the insertion strings: the walk
    // reuses them.
    event.event_category = 0;
    event.computer.clear();
    event.user_sid.clear();
    event.data.clear();
    const std::uint64_t level = number_of(scope, plan.level);
    event.level = static_cast<std::uint8_t>(level <= 0xFF ? level : 0);
    event.event_type = event_type_of_level(level);
    if (text && plan.computer) append_text_of(scope, *plan.computer, event.computer);
    if (text && plan.user_id) append_text_of(scope, *plan.user_id, event.user_sid);
    DetailsWalk(record, event, slots, text).run(scope, plan);
}

void read_channel(const RecordScope& record, std::string& channel) {
    const Scope scope = scope_of(record);
    channel.clear();
    if (const auto* pieces = record.fragment.plan->channel) append_text_of(scope, *pieces, channel);
}

void clear_details(LogEvent& event) {
    StringSlots slots;
    clear_details(event, slots);
}

void clear_details(LogEvent& event, StringSlots& slots) {
    event.event_type = event_type::kInformation;
    event.level = 0;
    event.event_category = 0;
    event.computer.clear();
    event.user_sid.clear();
    slots.keep(event.strings, 0);
    event.data.clear();
}

}  // namespace zivirozo::logs::evtx
