// Formats one piece of report text into a decoder's fixed-size line buffer.
//
// The report texts use a small printf subset: "%s", "%d", and hexadecimal
// "%0NX" / "%0Nx" with N of 2, 4 or 8 (also spelled "%08LX" and "%08lX"; the
// length letter never widens the 32-bit value). Format strings are checked
// against their arguments at compile time, so a wrong conversion or a missing
// argument is a build error rather than undefined behaviour at run time.
#pragma once

#include <array>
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

// How one conversion shows its argument.
enum class Conversion : std::uint8_t { text, decimal, upper_hex, lower_hex };

// One conversion of a format string, found when the format is compiled: the
// literal text before it ends at `start`, the conversion's spelling at `end`.
struct ConversionSite {
    std::uint16_t start;
    std::uint16_t end;
    Conversion conversion;
    std::uint8_t width;  // the fewest hexadecimal digits
};

namespace format_detail {

// Reads the conversion whose '%' stands at `start`; `end` stays at `start`
// when it is not one the report texts use.
constexpr ConversionSite read_conversion(std::string_view format, std::size_t start) {
    ConversionSite site{static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(start),
                        Conversion::text, 0};
    std::size_t i = start + 1;
    if (i == format.size()) return site;
    if (format[i] == 's' || format[i] == 'd') {
        site.conversion = format[i] == 's' ? Conversion::text : Conversion::decimal;
        site.end = static_cast<std::uint16_t>(i + 1);
        return site;
    }
    if (format[i] != '0' || ++i == format.size()) return site;
    const char width = format[i];
    if (width != '2' && width != '4' && width != '8') return site;
    if (++i < format.size() && (format[i] == 'L' || format[i] == 'l')) ++i;
    if (i == format.size() || (format[i] != 'X' && format[i] != 'x')) return site;
    site.conversion = format[i] == 'X' ? Conversion::upper_hex : Conversion::lower_hex;
    site.width = static_cast<std::uint8_t>(width - '0');
    site.end = static_cast<std::uint16_t>(i + 1);
    return site;
}

}  // namespace format_detail

// A format string whose conversions were checked against Args, and found, at
// compile time: formatting then copies literal runs and converts values
// without reading the format for '%'.
template <typename... Args>
class FormatString {
  public:
    template <std::size_t Size>
    consteval FormatString(const char (&text)[Size]) : text_(text, Size - 1) {
        static_assert(Size <= UINT16_MAX, "a format is a line of report text");
        constexpr ArgKind kinds[] = {arg_kind<Args>()..., ArgKind::number};
        std::size_t used = 0;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (text_[i] != '%') continue;
            const ConversionSite site = format_detail::read_conversion(text_, i);
            const ArgKind kind =
                site.conversion == Conversion::text ? ArgKind::text : ArgKind::number;
            if (site.end == site.start || used == sizeof...(Args) || kinds[used] != kind)
                throw "format conversions do not match the arguments";
            conversions_[used++] = site;
            i = site.end - 1u;
        }
        if (used != sizeof...(Args)) throw "format conversions do not match the arguments";
    }
    constexpr std::string_view text() const { return text_; }
    constexpr std::span<const ConversionSite> conversions() const { return conversions_; }

  private:
    std::string_view text_;
    std::array<ConversionSite, sizeof...(Args)> conversions_{};
};

// Formats into `line`, one argument per conversion; the result never exceeds
// the buffer (a piece that would is cut short, which no report text comes near).
std::string_view format_into(std::span<char> line, std::string_view format,
                             std::span<const ConversionSite> conversions,
                             std::span<const FormatArg> args);

template <typename... Args>
std::string_view format_line(std::span<char> line,
                             std::type_identity_t<FormatString<Args...>> format, Args... args) {
    const FormatArg list[] = {make_arg(args)..., FormatArg{}};
    return format_into(line, format.text(), format.conversions(),
                       std::span<const FormatArg>(list, sizeof...(Args)));
}

}  // namespace zivirozo
