#include "logs/xml/xml_head.h"

#include <string_view>

#include "logs/base/byte_order_mark.h"

namespace zivirozo::logs::xml {
namespace {

// The head's characters one code unit at a time, whatever its encoding;
// a unit beyond ASCII reads as 0x80, which no test below accepts where it
// matters.
class Units {
  public:
    Units(std::span<const std::uint8_t> bytes, Encoding encoding)
        : bytes_(bytes), width_(encoding == Encoding::kUtf8 ? 1 : 2), encoding_(encoding) {}

    std::size_t size() const { return bytes_.size() / width_; }
    std::size_t byte_offset(std::size_t unit) const { return unit * width_; }
    char operator[](std::size_t unit) const {
        if (width_ == 1) return static_cast<char>(bytes_[unit]);
        const std::uint8_t low = bytes_[2 * unit + (encoding_ == Encoding::kUtf16le ? 0 : 1)];
        const std::uint8_t high = bytes_[2 * unit + (encoding_ == Encoding::kUtf16le ? 1 : 0)];
        return high == 0 && low < 0x80 ? static_cast<char>(low) : static_cast<char>(0x80);
    }
    bool starts(std::size_t at, std::string_view text) const {
        if (at + text.size() > size()) return false;
        for (std::size_t i = 0; i < text.size(); ++i)
            if ((*this)[at + i] != text[i]) return false;
        return true;
    }
    // The unit after the first `end` from `at` on; none within the head.
    std::optional<std::size_t> after(std::size_t at, std::string_view end) const {
        for (std::size_t i = at; i + end.size() <= size(); ++i)
            if (starts(i, end)) return i + end.size();
        return std::nullopt;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t width_;
    Encoding encoding_;
};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':';
}

Encoding encoding_without_mark(std::span<const std::uint8_t> head) {
    if (head.size() >= 2 && head[0] == '<' && head[1] == 0) return Encoding::kUtf16le;
    if (head.size() >= 2 && head[0] == 0 && head[1] == '<') return Encoding::kUtf16be;
    return Encoding::kUtf8;
}

}  // namespace

bool recognises(std::span<const std::uint8_t> head) {
    return read_xml_head(head).has_value();
}

std::optional<XmlHead> read_xml_head(std::span<const std::uint8_t> head) {
    XmlHead found;
    found.encoding = encoding_without_mark(head);
    if (const auto mark = byte_order_mark(head)) {
        found.encoding = mark->encoding;
        found.bom = mark->bytes.size();
    }
    const Units units(head.subspan(found.bom), found.encoding);
    std::size_t at = 0;
    if (units.starts(0, "<?xml")) {
        const auto end = units.after(0, "?>");
        if (!end) return std::nullopt;
        at = *end;
    }
    found.prolog_end = found.bom + units.byte_offset(at);
    // Space, comments, processing instructions and a document type (which
    // the reader refuses, in its own words) may come before the first element.
    for (;;) {
        while (at < units.size() && is_space(units[at])) ++at;
        std::optional<std::size_t> end;
        if (units.starts(at, "<!--")) {
            end = units.after(at + 4, "-->");
        } else if (units.starts(at, "<?")) {
            end = units.after(at + 2, "?>");
        } else if (units.starts(at, "<!DOCTYPE")) {
            const auto subset = units.after(at, "[");
            const auto close = units.after(at, ">");
            end = subset && (!close || *subset < *close) ? units.after(*subset, "]>") : close;
        } else {
            break;
        }
        if (!end) return std::nullopt;
        at = *end;
    }
    if (at >= units.size() || units[at] != '<') return std::nullopt;
    std::size_t name_end = at + 1;
    while (name_end < units.size() && is_name_char(units[name_end])) ++name_end;
    // The name must be seen whole: something that is no name character follows it.
    if (name_end >= units.size()) return std::nullopt;
    const char after_name = units[name_end];
    if (!is_space(after_name) && after_name != '>' && after_name != '/') return std::nullopt;
    std::size_t local = at + 1;
    for (std::size_t i = at + 1; i < name_end; ++i)
        if (units[i] == ':') local = i + 1;
    const std::size_t length = name_end - local;
    if (length == 6 && units.starts(local, "Events")) {
        found.rooted = true;
        return found;
    }
    if (length == 5 && units.starts(local, "Event")) return found;
    return std::nullopt;
}

}  // namespace zivirozo::logs::xml
