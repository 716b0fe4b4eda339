// Formats one piece of report text into a decoder's fixed-size line buffer.
//
// The report texts use a small printf subset: "%s", "%d", and hexadecimal
// "%0NX" / "%0Nx" with N of 2, 4 or 8 (also spelled "%08LX" and "%08lX"; the
// length letter never widens the 32-bit value). Format strings are checked
// against their arguments at compile time, so a wrong conversion or a missing
// argument is a build error rather than undefined behaviour at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace zivirozo {

enum class ArgKind : std::uint8_t { number, text };

// One argument of a format: numbers are unsigned and at most 32 bits wide, so
// nothing is ever sign-extended; "%d" shows the 32 bits as a signed value.
struct FormatArg {
    ArgKind kind;
    std::uint32_t number;
    std::string_view text;
};

template <typename T>
consteval ArgKind arg_kind() {
    if constexpr (std::is_same_v<T, std::string_view>) {
        return ArgKind::text;
    } else {
        static_assert(std::is_unsigned_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 4,
                      "report values are unsigned and at most 32 bits wide");
        return ArgKind::number;
    }
}

template <typename T>
constexpr FormatArg make_arg(T value) {
    if constexpr (std::is_same_v<T, std::string_view>) {
        return {ArgKind::text, 0, value};
    } else {
        return {ArgKind::number, static_cast<std::uint32_t>(value), {}};
    }
}

namespace format_detail {

// Walks the conversions of `format`; returns false on an unsupported one or
// when they do not match `kinds` one for one.
consteval bool conversions_match(std::string_view format, const ArgKind* kinds, std::size_t count) {
    std::size_t used = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (++i == format.size()) return false;
        ArgKind kind = ArgKind::number;
        if (format[i] == 's') {
            kind = ArgKind::text;
        } else if (format[i] != 'd') {
            if (format[i] != '0' || ++i == format.size()) return false;
            const char width = format[i];
            if (width != '2' && width != '4' && width != '8') return false;
            if (++i < format.size() && (format[i] == 'L' || format[i] == 'l')) ++i;
            if (i == format.size() || (format[i] != 'X' && format[i] != 'x')) return false;
        }
        if (used == count || kinds[used] != kind) return false;
        ++used;
    }
    return used == count;
}

}  // namespace format_detail

// A format string whose conversions were checked against Args at compile time.
template <typename... Args>
class FormatString {
  public:
    template <std::size_t Size>
    consteval FormatString(const char (&text)[Size]) : text_(text, Size - 1) {
        constexpr ArgKind kinds[] = {arg_kind<Args>()..., ArgKind::number};
        if (!format_detail::conversions_match(text_, kinds, sizeof...(Args)))
            throw "format conversions do not match the arguments";
    }
    constexpr std::string_view text() const { return text_; }

  private:
    std::string_view text_;
};

// Formats into `line`; the result never exceeds the buffer (a piece that
// would is cut short, which no report text comes near).
std::string_view format_into(std::span<char> line, std::string_view format,
                             std::span<const FormatArg> args);

template <typename... Args>
std::string_view format_line(std::span<char> line,
                             std::type_identity_t<FormatString<Args...>> format, Args... args) {
    const FormatArg list[] = {make_arg(args)..., FormatArg{}};
    return format_into(line, format.text(), std::span<const FormatArg>(list, sizeof...(Args)));
}

}  // namespace zivirozo
