#include "zivirozo/logs/text_encoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "text_at.h"
#include "utf16_paths.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define ZIVIROZO_TEXT_SSE2 1
#else
#define ZIVIROZO_TEXT_SSE2 0
#endif

namespace zivirozo::logs {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMalformed = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at `at`, advancing it; kMalformed for a bad
// sequence (overlong, surrogate, beyond U+10FFFF, truncated), of which one
// byte is consumed.
char32_t next_code_point(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 1, value = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2, value = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3, value = lead & 0x07u, minimum = 0x10000;
    } else {
        return kMalformed;
    }
    if (text.size() - at < static_cast<std::size_t>(length)) return kMalformed;
    for (int i = 0; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) return kMalformed;
        value = (value << 6) | (next & 0x3Fu);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kMalformed;
    at += static_cast<std::size_t>(length);
    return value;
}

// Writes `c` as UTF-8 at `out` (room for 4 bytes) and returns the end: the
// converters write into space sized once rather than a byte at a time.
char* put_utf8(char32_t c, char* out) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

char* put_utf16_unit(char32_t unit, char* out) {
    *out++ = static_cast<char>(unit & 0xFF);
    *out++ = static_cast<char>(unit >> 8);
    return out;
}

// Bytes 0x80 to 0x9F of Windows-1252; the undefined five hold their own value.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char cp1252_byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

// Whether the eight bytes at `at` are all there and all ASCII, the same in
// every encoding the library converts between: the converters copy such
// words whole.
constexpr std::size_t kWord = 8;
bool ascii_word(std::string_view text, std::size_t at) {
    if (text.size() - at < kWord) return false;
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, kWord);
    return (word & 0x8080808080808080u) == 0;
}

// The length of the ASCII at the start of `text`, which every encoding the
// library converts between writes alike: sixteen bytes at a time where the
// target has SSE2, then eight in a word.
std::size_t ascii_prefix(std::string_view text) {
    std::size_t at = 0;
#if ZIVIROZO_TEXT_SSE2
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        if (const auto high = static_cast<unsigned>(_mm_movemask_epi8(block)); high != 0)
            return at + static_cast<std::size_t>(std::countr_zero(high));
    }
#endif
    while (ascii_word(text, at)) at += kWord;
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
    return at;
}

// The length of the run at the start of `text` before its first NUL or
// byte from 0x80 up: sixteen bytes at a time where the target has SSE2, then
// eight in a word (a subtraction's borrow marks the NULs; the lowest mark is
// always one), then a byte at a time.
std::size_t ascii_before_nul(std::string_view text) {
    std::size_t at = 0;
#if ZIVIROZO_TEXT_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const auto stops = static_cast<unsigned>(_mm_movemask_epi8(block) |
                                                 _mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)));
        if (stops != 0) return at + static_cast<std::size_t>(std::countr_zero(stops));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
        for (; at + kWord <= text.size(); at += kWord) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + at, kWord);
            if (const std::uint64_t stops = (word & kHigh) | ((word - kOnes) & ~word & kHigh))
                return at + static_cast<std::size_t>(std::countr_zero(stops)) / 8;
        }
    }
    while (at < text.size() && text[at] != '\0' && static_cast<unsigned char>(text[at]) < 0x80)
        ++at;
    return at;
}

}  // namespace

std::string utf8_to_utf16le(std::string_view utf8) {
    // Each byte read gives at most 2 bytes: a pair of units takes 4 of them.
    std::string out(utf8.size() * 2, '\0');
    char* end = out.data();
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t c = next_code_point(utf8, at);
        if (c == kMalformed) c = kReplacement;
        if (c >= 0x10000) {
            c -= 0x10000;
            end = put_utf16_unit(0xD800 + (c >> 10), end);
            end = put_utf16_unit(0xDC00 + (c & 0x3FF), end);
        } else {
            end = put_utf16_unit(c, end);
        }
    }
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

std::string utf16le_to_utf8(std::string_view utf16le) {
    std::string out;
    append_utf16le_as_utf8(utf16le, out);
    return out;
}

// A short text is converted on the stack and appended once: the string is
// not first grown to the most the text could take, and cut back.
constexpr std::size_t kStackText = 256;

void append_utf16le_as_utf8(std::string_view utf16le, std::string& out) {
    const std::size_t units = utf16le.size() / 2;
    const auto* in = reinterpret_cast<const std::uint8_t*>(utf16le.data());
    // A unit gives at most 3 bytes, a surrogate pair 4.
    if (units * 3 <= kStackText) {
        char text[kStackText];
        out.append(text, static_cast<std::size_t>(utf16_to_utf8(in, units, text) - text));
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + units * 3);
    char* end = utf16_to_utf8(in, units, out.data() + start);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

char* utf8_to_cp1252_at(std::string_view utf8, char* end) {
    for (std::size_t at = 0; at < utf8.size();) {
        if (ascii_word(utf8, at)) {
            end = std::copy_n(utf8.data() + at, kWord, end);
            at += kWord;
            continue;
        }
        const char32_t c = next_code_point(utf8, at);
        *end++ = c == kMalformed ? '?' : cp1252_byte(c);
    }
    return end;
}

std::size_t append_utf16_before_nul(const std::uint8_t* in, std::size_t units, std::string& out) {
    std::size_t taken = 0;
    if (units * 3 <= kStackText) {
        char text[kStackText];
        out.append(text, static_cast<std::size_t>(utf16_to_utf8_before_nul(in, units, text, taken) -
                                                  text));
        return taken;
    }
    const std::size_t start = out.size();
    out.resize(start + units * 3);
    char* end = utf16_to_utf8_before_nul(in, units, out.data() + start, taken);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return taken;
}

void append_utf8_as_cp1252(std::string_view utf8, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + utf8.size());  // a byte for each character, which takes one or more
    char* end = utf8_to_cp1252_at(utf8, out.data() + start);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string utf8_to_cp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    append_utf8_as_cp1252(utf8, out);
    return out;
}

namespace {

// Writes the UTF-8 of `cp1252` at `out` (room for 3 bytes a character) and
// returns the end.
char* cp1252_to_utf8_at(std::string_view cp1252, char* end) {
    for (std::size_t at = 0; at < cp1252.size(); ++at) {
        if (ascii_word(cp1252, at)) {
            end = std::copy_n(cp1252.data() + at, kWord, end);
            at += kWord - 1;
            continue;
        }
        const char byte = cp1252[at];
        const auto b = static_cast<unsigned char>(byte);
        if (b < 0x80)
            *end++ = byte;
        else
            end = put_utf8(b < 0xA0 ? kCp1252High[b - 0x80] : b, end);
    }
    return end;
}

}  // namespace

std::size_t append_cp1252_before_nul(std::string_view cp1252, std::string& out) {
    // ASCII up to the NUL, as a record's texts mostly are: one look, one append.
    const std::size_t plain = ascii_before_nul(cp1252);
    if (plain == cp1252.size() || cp1252[plain] == '\0') {
        out.append(cp1252.data(), plain);
        return plain;
    }
    const void* nul = std::memchr(cp1252.data() + plain, 0, cp1252.size() - plain);
    const std::size_t taken =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - cp1252.data())
            : cp1252.size();
    append_cp1252_as_utf8(cp1252.substr(0, taken), out);
    return taken;
}

void append_cp1252_as_utf8(std::string_view cp1252, std::string& out) {
    // Text of logs is mostly ASCII: that much goes on in one append.
    const std::size_t plain = ascii_prefix(cp1252);
    out.append(cp1252.data(), plain);
    cp1252.remove_prefix(plain);
    if (cp1252.empty()) return;
    if (cp1252.size() * 3 <= kStackText) {
        char text[kStackText];
        out.append(text, static_cast<std::size_t>(cp1252_to_utf8_at(cp1252, text) - text));
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + cp1252.size() * 3);  // at most 3 bytes a character
    char* end = cp1252_to_utf8_at(cp1252, out.data() + start);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string cp1252_to_utf8(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size());
    append_cp1252_as_utf8(cp1252, out);
    return out;
}

void append_code_point_as_utf8(char32_t c, std::string& out) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(put_utf8(c, bytes) - bytes));
}

}  // namespace zivirozo::logs
