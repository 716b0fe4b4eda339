#include "zivirozo/logs/control_escapes.h"

#include <array>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#define ZIVIROZO_ESCAPES_SSE2 1
#else
#define ZIVIROZO_ESCAPES_SSE2 0
#endif

namespace zivirozo::logs {
namespace {

void append_escape(unsigned value, std::string& out) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[value >> 4];
    out += kDigits[value & 0xF];
}

// The bytes that may start an escape: C0 controls but tab, LF and CR, DEL,
// and 0xC2, the lead byte of the C1 controls in UTF-8.
constexpr std::array<bool, 256> make_escape_starts() {
    std::array<bool, 256> starts{};
    for (std::size_t b = 0; b < 0x20; ++b) starts[b] = b != '\t' && b != '\r' && b != '\n';
    starts[0x7F] = true;
    starts[0xC2] = true;
    return starts;
}
constexpr std::array<bool, 256> kEscapeStarts = make_escape_starts();

// The bytes that stop a block of sixteen: the escape starts, and tab, CR
// and LF, which stay. Below 0x20 unsigned is a signed compare of the bytes
// moved by 0x80.
#if ZIVIROZO_ESCAPES_SSE2
unsigned stops_in(__m128i block) {
    const __m128i sign = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i space = _mm_set1_epi8(static_cast<char>(0x20 ^ 0x80));
    const __m128i stops =
        _mm_or_si128(_mm_cmplt_epi8(_mm_xor_si128(block, sign), space),
                     _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(0x7F)),
                                  _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(0xC2)))));
    return static_cast<unsigned>(_mm_movemask_epi8(stops));
}
#endif

// The first byte at `from` or after that may start an escape, or the end.
// Sixteen bytes at a time where the target has SSE2 (the stops of a block
// are looked up one by one by the caller), the last ones as the sixteen that
// end the text, which overlap bytes already passed.
std::size_t next_stop(std::string_view utf8, std::size_t from) {
#if ZIVIROZO_ESCAPES_SSE2
    const auto block_at = [&](std::size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8.data() + at));
    };
    for (; from + 16 <= utf8.size(); from += 16)
        if (const unsigned stops = stops_in(block_at(from)); stops != 0)
            return from + static_cast<std::size_t>(std::countr_zero(stops));
    if (from < utf8.size() && utf8.size() >= 16) {
        const std::size_t last = utf8.size() - 16;
        const unsigned stops = stops_in(block_at(last)) >> (from - last);
        return stops != 0 ? from + static_cast<std::size_t>(std::countr_zero(stops)) : utf8.size();
    }
#endif
    while (from < utf8.size() && !kEscapeStarts[static_cast<std::uint8_t>(utf8[from])]) ++from;
    return from;
}

// The length of the run at `at` that holds no escape start.
std::size_t plain_run(std::string_view utf8, std::size_t at) {
    std::size_t end = at;
    for (;;) {
        end = next_stop(utf8, end);
        if (end == utf8.size() || kEscapeStarts[static_cast<std::uint8_t>(utf8[end])])
            return end - at;
        ++end;  // a tab, CR or LF
    }
}

}  // namespace

std::string escape_controls(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    append_escaped_controls(utf8, out);
    return out;
}

void append_escaped_controls(std::string_view utf8, std::string& out) {
    std::size_t at = 0;
    while (at < utf8.size()) {
        // The run of bytes that stay as they are, copied at once.
        const std::size_t end = at + plain_run(utf8, at);
        out.append(utf8.data() + at, end - at);
        if (end == utf8.size()) return;
        at = end;
        const auto byte = static_cast<std::uint8_t>(utf8[at]);
        // C1 controls, U+0080 to U+009F, are 0xC2 0x80 to 0xC2 0x9F in UTF-8.
        if (byte != 0xC2) {
            append_escape(byte, out);
        } else if (at + 1 < utf8.size() &&
                   (static_cast<std::uint8_t>(utf8[at + 1]) & 0xE0) == 0x80) {
            append_escape(static_cast<std::uint8_t>(utf8[++at]), out);
        } else {
            out += utf8[at];
        }
        ++at;
    }
}

}  // namespace zivirozo::logs
