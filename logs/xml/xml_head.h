// What the first bytes of an XML event export say: its encoding, where its
// prolog ends, and whether its events stand under one root (<Events>, as
// Event Viewer saves them) or follow one another without one (as a query
// tool writes them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "logs/base/byte_order_mark.h"

namespace zivirozo::logs::xml {

using Encoding = TextEncoding;

struct XmlHead {
    Encoding encoding = Encoding::kUtf8;
    std::size_t bom = 0;  // bytes of the byte-order mark
    // Where the events may be given a root of their own: after the XML
    // declaration, or after the byte-order mark without one.
    std::size_t prolog_end = 0;
    bool rooted = false;  // the first element is <Events>; else it is <Event>
};

// The head of an XML event export, when `head` is one: its first element,
// after an optional declaration, comments and processing instructions,
// must lie within `head` and be <Events> or <Event> (a namespace prefix
// allowed).
std::optional<XmlHead> read_xml_head(std::span<const std::uint8_t> head);

// Whether `head` is the head of an XML event export.
bool recognises(std::span<const std::uint8_t> head);

}  // namespace zivirozo::logs::xml
