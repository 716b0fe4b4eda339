// The tree of binary XML: elements, attributes, text and substitution slots.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zivirozo::logs::evtx {

// A substitution value of a record: its type and where its bytes lie in the chunk.
// Eight bytes: each record writes one for every value it has.
struct Value {
    std::uint32_t offset = 0;
    std::uint16_t size = 0;
    std::uint8_t type = 0;
};

// One piece of an element's content or an attribute's value.
struct Piece {
    enum Kind : std::uint8_t { kText, kSubstitution, kElement };
    Kind kind = kText;
    bool optional = false;    // an optional substitution: a null value drops its element
    std::uint16_t slot = 0;   // kSubstitution: the value's index
    std::uint32_t index = 0;  // kText: into Document::texts; kElement: into Document::elements
};

struct Attribute {
    std::string name;
    std::vector<Piece> value;
};

struct Element {
    std::string name;
    std::vector<Attribute> attributes;
    std::vector<Piece> content;

    const Attribute* attribute(std::string_view wanted) const {
        for (const Attribute& a : attributes)
            if (a.name == wanted) return &a;
        return nullptr;
    }
};

// An element tree: a template's body, or a record's own tree when it has no template.
struct Document {
    std::vector<Element> elements;
    std::vector<std::string> texts;  // UTF-8
    std::uint32_t root = 0;
    bool has_root = false;
};

}  // namespace zivirozo::logs::evtx
