#include "logs/evtx/binary_xml.h"

#include <algorithm>
#include <string_view>

#include "logs/base/binary_xml_codes.h"
#include "logs/evtx/chunk_header.h"
#include "logs/evtx/field_plan.h"
#include "logs/evtx/value_types.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs::evtx {
namespace {

namespace token = binary_xml::token;

constexpr int kMaxDepth = 64;  // deeper nesting is damage, and would exhaust the stack
constexpr std::size_t kTemplateHeaderSize = 24;  // next offset, GUID, data size

struct EntityText {
    std::string_view name;
    std::string_view text;
};
constexpr EntityText kEntities[] = {
    {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"},
};

std::string utf16_text(std::span<const std::uint8_t> bytes) {
    return utf16le_to_utf8(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

class Parser {
  public:
    Parser(std::span<const std::uint8_t> chunk, ChunkDefinitions& definitions, Document& document)
        : chunk_(chunk), definitions_(definitions), document_(document) {}

    // Lists the name offsets the parse follows, for a template's body that
    // starts at `body`: what its tree depends on besides the body's bytes.
    void list_names(std::size_t body, std::vector<NameUse>& uses) {
        body_ = body;
        uses_ = &uses;
    }
    // Whether the listed names tell all the tree depends on: not so when an
    // element's layout was told by where its name offset points.
    bool names_tell_all() const { return names_tell_all_; }

    // A name is stored where the chunk first uses it; later uses point back to it.
    const std::string& name(Cursor& c, std::uint32_t offset) {
        const std::size_t field = c.at() - 4;
        if (offset == c.at()) {
            Cursor at(chunk_, c.at(), c.end());
            at.skip(6);
            const std::size_t count = at.u16();
            c.skip(8 + 2 * count + 2);
        } else if (offset > c.at() || offset < kChunkHeaderSize) {
            throw Malformed("a name offset points outside the chunk's names");
        }
        const std::string& found = definitions_.name_at(chunk_, offset);
        if (uses_ != nullptr) list_name(field, offset);
        return found;
    }

    std::uint32_t element(Cursor& c, int depth) {
        if (depth > kMaxDepth) throw Malformed("elements nest too deeply");
        const std::uint8_t open = c.u8();
        if ((open & ~token::kMoreFollows) != token::kOpenStartElement)
            throw Malformed("an element does not start where one must");
        // Elements carry a dependency identifier, except inside some binary
        // XML values: the name offset, which must point back or right after
        // itself, tells which.
        const std::size_t start = c.at();
        c.skip(2);
        c.skip(4);
        std::uint32_t name_offset = c.u32();
        if (name_offset != c.at() && (name_offset >= start || name_offset < kChunkHeaderSize)) {
            names_tell_all_ = false;
            c.seek(start);
            c.skip(4);
            name_offset = c.u32();
        }
        Element built;
        built.name = name(c, name_offset);
        if (open & token::kMoreFollows) {
            c.skip(4);  // the attribute list's size
            while ((c.peek() & ~token::kMoreFollows) == token::kAttribute) {
                c.u8();
                Attribute attribute;
                attribute.name = name(c, c.u32());
                attribute.value = value_pieces(c);
                built.attributes.push_back(std::move(attribute));
            }
        }
        const std::uint8_t close = c.u8();
        if (close == token::kCloseStartElement) {
            content(c, built.content, depth);
        } else if (close != token::kCloseEmptyElement) {
            throw Malformed("an element's start tag does not close");
        }
        document_.elements.push_back(std::move(built));
        return static_cast<std::uint32_t>(document_.elements.size() - 1);
    }

    static bool is_value_piece(std::uint8_t t) {
        switch (t & ~token::kMoreFollows) {
            case token::kValue:
            case token::kCdata:
            case token::kCharacterReference:
            case token::kEntityReference:
                return true;
            default:
                return t == token::kNormalSubstitution || t == token::kOptionalSubstitution;
        }
    }

    std::vector<Piece> value_pieces(Cursor& c) {
        std::vector<Piece> pieces;
        while (!c.done() && is_value_piece(c.peek())) pieces.push_back(value_piece(c));
        return pieces;
    }

    Piece value_piece(Cursor& c) {
        const std::uint8_t t = c.u8();
        if (t == token::kNormalSubstitution || t == token::kOptionalSubstitution) {
            Piece piece{Piece::kSubstitution, t == token::kOptionalSubstitution, c.u16(), 0};
            c.u8();  // the declared type; the value's own type counts
            return piece;
        }
        std::string text;
        switch (t & ~token::kMoreFollows) {
            case token::kValue: {
                if (c.u8() != value_type::kString) throw Malformed("a text value is not a string");
                const std::size_t count = c.u16();
                text = utf16_text(c.bytes(2 * count));
                break;
            }
            case token::kCdata: {
                const std::size_t count = c.u16();
                text = utf16_text(c.bytes(2 * count));
                break;
            }
            case token::kCharacterReference:
                append_code_point_as_utf8(c.u16(), text);
                break;
            default: {  // entity reference
                const std::string& entity = name(c, c.u32());
                for (const EntityText& row : kEntities)
                    if (row.name == entity) text = row.text;
                break;
            }
        }
        return text_piece(std::move(text));
    }

    Piece text_piece(std::string text) {
        document_.texts.push_back(std::move(text));
        return {Piece::kText, false, 0, static_cast<std::uint32_t>(document_.texts.size() - 1)};
    }

    void content(Cursor& c, std::vector<Piece>& out, int depth) {
        for (;;) {
            const std::uint8_t t = c.peek();
            if (t == token::kEndElement) {
                c.u8();
                return;
            }
            if ((t & ~token::kMoreFollows) == token::kOpenStartElement) {
                const std::uint32_t child = element(c, depth + 1);
                out.push_back({Piece::kElement, false, 0, child});
            } else if (is_value_piece(t)) {
                out.push_back(value_piece(c));
            } else if (t == token::kPiTarget) {
                c.u8();
                name(c, c.u32());
            } else if (t == token::kPiData) {
                c.u8();
                c.skip(2 * std::size_t{c.u16()});
            } else {
                throw Malformed("unexpected token in an element's content");
            }
        }
    }

    // The root element of a tree, after an optional fragment header.
    void tree(Cursor& c) {
        if (c.peek() == token::kFragmentHeader) c.skip(4);
        document_.root = element(c, 0);
        document_.has_root = true;
    }

  private:
    void list_name(std::size_t field, std::uint32_t offset) {
        NameUse use;
        use.field = static_cast<std::uint32_t>(field - body_);
        if (offset == field + 4) {
            use.kind = NameUse::kInline;
        } else if (offset >= body_) {
            // Only a name the body itself defined, whose bytes are the body's.
            use.kind = NameUse::kWithin;
            use.target = static_cast<std::uint32_t>(offset - body_);
            const bool defined = std::any_of(uses_->begin(), uses_->end(), [&](const NameUse& u) {
                return u.kind == NameUse::kInline && u.field + 4 == use.target;
            });
            if (!defined) names_tell_all_ = false;
        } else {
            use.kind = NameUse::kBefore;
            Cursor at(chunk_, offset, chunk_.size());
            at.skip(6);
            const std::size_t count = at.u16();
            const auto units = at.bytes(2 * count);
            use.name.assign(chunk_.begin() + static_cast<std::ptrdiff_t>(offset + 6), units.end());
        }
        uses_->push_back(std::move(use));
    }

    std::span<const std::uint8_t> chunk_;
    ChunkDefinitions& definitions_;
    Document& document_;
    std::size_t body_ = 0;
    std::vector<NameUse>* uses_ = nullptr;
    bool names_tell_all_ = true;
};

std::unique_ptr<Template> parse_tree(std::span<const std::uint8_t> chunk, std::size_t at,
                                     std::size_t end, ChunkDefinitions& definitions,
                                     std::size_t* tree_end = nullptr) {
    auto parsed = std::make_unique<Template>();
    Cursor c(chunk, at, end);
    Parser(chunk, definitions, parsed->document).tree(c);
    if (tree_end) *tree_end = c.at();
    parsed->plan = make_field_plan(parsed->document);
    return parsed;
}

// A template's tree: the one an earlier chunk's copy gave, when this copy
// gives the same; otherwise parsed, and kept for the chunks after.
std::shared_ptr<const Template> template_tree(std::span<const std::uint8_t> chunk, std::size_t at,
                                              std::size_t body, std::size_t size,
                                              ChunkDefinitions& definitions) {
    TemplateCache& log_templates = definitions.log_templates();
    if (auto kept = log_templates.find(chunk, at, body, size)) return kept;
    auto parsed = std::make_shared<Template>();
    std::vector<NameUse> uses;
    Cursor c(chunk, body, body + size);
    Parser parser(chunk, definitions, parsed->document);
    parser.list_names(body, uses);
    parser.tree(c);
    parsed->plan = make_field_plan(parsed->document);
    if (parser.names_tell_all()) log_templates.keep(chunk, at, body, size, std::move(uses), parsed);
    return parsed;
}

// The template a record instantiates: defined in place the first time the
// chunk uses it, referred to by offset after that.
const Template& instantiated_template(std::span<const std::uint8_t> chunk, Cursor& c,
                                      ChunkDefinitions& definitions) {
    c.u8();                                    // version
    const std::uint32_t identifier = c.u32();  // the first four bytes of its GUID
    const std::uint32_t at = c.u32();
    const bool inline_definition = at == c.at();
    if (!inline_definition && (at >= c.at() || at < kChunkHeaderSize))
        throw Malformed("a template offset points outside the chunk's templates");
    Cursor definition(chunk, at, chunk.size());
    definition.skip(4);
    // An old record in free space may name a template the chunk no longer holds.
    if (definition.u32() != identifier)
        throw Malformed("the template at the record's template offset is another one");
    definition.skip(12);
    const std::size_t size = definition.u32();
    const std::size_t body = definition.at();
    if (size > definition.left()) throw Malformed("a template runs past the end of the chunk");
    if (inline_definition) {
        c.seek(body + size);
    } else if (c.left() >= kTemplateHeaderSize + size &&
               std::equal(chunk.begin() + static_cast<std::ptrdiff_t>(at + 4),
                          chunk.begin() + static_cast<std::ptrdiff_t>(at + 24),
                          chunk.begin() + static_cast<std::ptrdiff_t>(c.at() + 4))) {
        // A record found away from where it was written (in free space)
        // still carries its definition in place: the same template, skipped.
        c.skip(kTemplateHeaderSize + size);
    }
    if (const Template* known = definitions.template_at(at)) return *known;
    return definitions.add_template(at, template_tree(chunk, at, body, size, definitions));
}

}  // namespace

const std::string& ChunkDefinitions::name_at(std::span<const std::uint8_t> chunk,
                                             std::uint32_t offset) {
    const auto known = names_.find(offset);
    if (known != names_.end()) return known->second;
    Cursor c(chunk, offset, chunk.size());
    c.skip(6);  // next name of the same hash, the hash
    const std::size_t count = c.u16();
    return names_.emplace(offset, utf16_text(c.bytes(2 * count))).first->second;
}

const Template* ChunkDefinitions::template_at(std::uint32_t offset) {
    Recent& recent = recent_[recent_slot(offset)];
    if (recent.found != nullptr && recent.offset == offset) return recent.found;
    const auto known = templates_.find(offset);
    if (known == templates_.end()) return nullptr;
    recent = {offset, known->second.get()};
    return recent.found;
}

const Template& ChunkDefinitions::add_template(std::uint32_t offset,
                                               std::shared_ptr<const Template> parsed) {
    const Template& added = *templates_.emplace(offset, std::move(parsed)).first->second;
    recent_[recent_slot(offset)] = {offset, &added};
    return added;
}

void parse_fragment(std::span<const std::uint8_t> chunk, std::size_t at, std::size_t end,
                    ChunkDefinitions& definitions, Fragment& out) {
    out.own.reset();
    Cursor c(chunk, at, end);
    if (c.peek() == token::kFragmentHeader) c.skip(4);
    if (c.peek() != token::kTemplateInstance) {
        out.values.clear();
        std::size_t tree_end = 0;
        out.own = parse_tree(chunk, c.at(), end, definitions, &tree_end);
        out.document = &out.own->document;
        out.plan = &out.own->plan;
        return;
    }
    c.u8();
    const Template& instantiated = instantiated_template(chunk, c, definitions);
    out.document = &instantiated.document;
    out.plan = &instantiated.plan;
    const std::size_t count = c.u32();
    if (count > c.left() / 4) throw Malformed("more substitution values than the record holds");
    // Every value is written below: the vector keeps its room, and what it
    // held from the record before is overwritten rather than cleared.
    out.values.resize(count);
    // The table of sizes and types lies within the record (the count was
    // checked against it); the values follow it, and the sum of their sizes
    // is checked once: the sizes are at most 65,535 each and the values are
    // read only if they all lie within the record.
    const std::uint8_t* table = chunk.data() + c.at();
    c.skip(4 * count);
    std::size_t next = c.at();
    for (std::size_t i = 0; i < count; ++i) {
        Value& value = out.values[i];
        value.size = static_cast<std::uint16_t>(load_le(table + 4 * i, 2));
        value.type = table[4 * i + 2];
        value.offset = static_cast<std::uint32_t>(next);
        next += value.size;
    }
    c.seek(next);
}

}  // namespace zivirozo::logs::evtx
