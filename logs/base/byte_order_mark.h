// The byte-order marks a text may start with, and the encoding each names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zivirozo::logs {

enum class TextEncoding { kUtf8, kUtf16le, kUtf16be };

struct ByteOrderMark {
    std::string_view bytes;
    TextEncoding encoding;
};

inline constexpr ByteOrderMark kByteOrderMarks[] = {
    {"\xEF\xBB\xBF", TextEncoding::kUtf8},
    {"\xFF\xFE", TextEncoding::kUtf16le},
    {"\xFE\xFF", TextEncoding::kUtf16be},
};

// The mark `text` starts with, if any.
inline std::optional<ByteOrderMark> byte_order_mark(std::span<const std::uint8_t> text) {
    for (const ByteOrderMark& mark : kByteOrderMarks)
        if (text.size() >= mark.bytes.size() &&
            std::string_view(reinterpret_cast<const char*>(text.data()), mark.bytes.size()) ==
                mark.bytes)
            return mark;
    return std::nullopt;
}

}  // namespace zivirozo::logs
