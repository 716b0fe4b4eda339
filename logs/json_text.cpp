#include "json_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define ZIVIROZO_JSON_SSE2 1
#else
#define ZIVIROZO_JSON_SSE2 0
#endif

namespace zivirozo::logs {
namespace {

// What a byte below 0x80 becomes inside a JSON string: itself (0), a short
// escape ('n' for "\n"), or 'u' for \u00XX.
constexpr std::array<char, 128> make_escapes() {
    std::array<char, 128> escapes{};
    for (std::size_t c = 0; c < 0x20; ++c) escapes[c] = 'u';
    escapes['\b'] = 'b';
    escapes['\t'] = 't';
    escapes['\n'] = 'n';
    escapes['\f'] = 'f';
    escapes['\r'] = 'r';
    escapes['"'] = '"';
    escapes['\\'] = '\\';
    return escapes;
}
constexpr std::array<char, 128> kEscapes = make_escapes();

// The bytes a second byte may take after each lead byte (the first row whose
// range holds the lead), so that overlong forms, surrogates and values past
// U+10FFFF are malformed; every later byte takes 0x80..0xBF.
struct LeadRule {
    std::uint8_t first_lead, last_lead;
    std::uint8_t length;
    std::uint8_t second_low, second_high;
};
constexpr LeadRule kLeadRules[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

// The bytes of the well-formed sequence at `at` (a lead byte of 0x80 or more),
// or, negated, how many bytes make the longest start of one that is there:
// those bytes become one U+FFFD, and the byte that broke it is read again.
int utf8_sequence(std::string_view text, std::size_t at) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    for (const LeadRule& rule : kLeadRules) {
        if (lead < rule.first_lead || lead > rule.last_lead) continue;
        std::size_t taken = 1;
        for (; taken < rule.length && at + taken < text.size(); ++taken) {
            const auto next = static_cast<std::uint8_t>(text[at + taken]);
            const std::uint8_t low = taken == 1 ? rule.second_low : 0x80;
            const std::uint8_t high = taken == 1 ? rule.second_high : 0xBF;
            if (next < low || next > high) break;
        }
        const int bytes = static_cast<int>(taken);
        return taken == rule.length ? bytes : -bytes;
    }
    return -1;
}

}  // namespace

namespace {

// A bit set in the byte of `word` that stops a plain run (a control
// character, a quote, a backslash or a byte of 0x80 or more), with the bytes
// in address order from the low end. A subtraction's borrow finds each kind;
// the lowest byte it marks is always one of them, a higher one need not be,
// and only the lowest is used.
template <typename Word>
Word stops_in(Word word) {
    constexpr Word kOnes = static_cast<Word>(0x0101010101010101);
    constexpr Word kHigh = static_cast<Word>(0x8080808080808080);
    const auto zero_bytes = [](Word w) { return static_cast<Word>((w - kOnes) & ~w & kHigh); };
    const auto controls = static_cast<Word>((word - kOnes * 0x20) & ~word & kHigh);
    return static_cast<Word>((word & kHigh) | controls | zero_bytes(word ^ (kOnes * '"')) |
                             zero_bytes(word ^ (kOnes * '\\')));
}

// The tail of fewer than `2 * sizeof(Word)` bytes from `at` to `size` (and at
// least sizeof(Word) of them) as two words that overlap, the second ending at
// the input's end: the overlap is plain when the first is, so the first stop
// of the second is the run's end. Stored before they are looked at, as the
// blocks are.
template <typename Word>
std::size_t plain_tail(const char* in, std::size_t at, std::size_t size, char* out) {
    Word first, last;
    std::memcpy(&first, in + at, sizeof first);
    std::memcpy(out + at, &first, sizeof first);
    if (const Word stops = stops_in(first); stops != 0)
        return at + static_cast<std::size_t>(std::countr_zero(stops)) / 8;
    const std::size_t from = size - sizeof last;
    std::memcpy(&last, in + from, sizeof last);
    std::memcpy(out + from, &last, sizeof last);
    if (const Word stops = stops_in(last); stops != 0)
        return from + static_cast<std::size_t>(std::countr_zero(stops)) / 8;
    return size;
}

// Copies the run at the start of the `size` bytes at `in` that needs no
// escapes to `out`, and gives its length. A block is stored whole before it
// is looked at: a store never takes more bytes than are left of the input, so
// it stays within the room of a string (six bytes for each one left). Sixteen
// bytes at a time where the target has SSE2 (a signed compare with 0x20 finds
// the controls and the bytes from 0x80 up alike), then eight in a word.
std::size_t copy_plain_run(const char* in, std::size_t size, char* out) {
    std::size_t at = 0;
#if ZIVIROZO_JSON_SSE2
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; at + 16 <= size; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), block);
        const __m128i stops = _mm_or_si128(
            _mm_cmplt_epi8(block, space),
            _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
        if (mask != 0) return at + static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + 16 <= size; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, in + at, sizeof word);
            std::memcpy(out + at, &word, sizeof word);
            if (const std::uint64_t stops = stops_in(word); stops != 0)
                return at + static_cast<std::size_t>(std::countr_zero(stops)) / 8;
        }
        if (size - at >= 8) return plain_tail<std::uint64_t>(in, at, size, out);
        if (size - at >= 4) return plain_tail<std::uint32_t>(in, at, size, out);
    }
    for (; at < size; ++at) {
        const auto c = static_cast<std::uint8_t>(in[at]);
        if (c >= 0x80 || kEscapes[c] != 0) break;
        out[at] = in[at];
    }
    return at;
}

}  // namespace

char* write_json_string(char* out, std::string_view text) {
    constexpr char kDigits[] = "0123456789abcdef";
    *out++ = '"';
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t run = copy_plain_run(text.data() + at, text.size() - at, out);
        out += run;
        at += run;
        if (at == text.size()) break;
        const auto c = static_cast<std::uint8_t>(text[at]);
        if (c < 0x80) {
            const char escape = kEscapes[c];
            *out++ = '\\';
            if (escape == 'u') {
                const char sequence[] = {'u', '0', '0', kDigits[c >> 4], kDigits[c & 0xF]};
                std::memcpy(out, sequence, sizeof sequence);
                out += sizeof sequence;
            } else {
                *out++ = escape;
            }
            ++at;
            continue;
        }
        // A sequence is copied as it is, or its bytes (one at least) become
        // U+FFFD's three: never more than the room's six a byte.
        const int sequence = utf8_sequence(text, at);
        if (sequence > 0) {
            std::memcpy(out, text.data() + at, static_cast<std::size_t>(sequence));
            out += sequence;
            at += static_cast<std::size_t>(sequence);
        } else {
            std::memcpy(out, "\xEF\xBF\xBD", 3);
            out += 3;
            at += static_cast<std::size_t>(-sequence);
        }
    }
    *out++ = '"';
    return out;
}

void append_json_string(std::string& out, std::string_view text) {
    const std::size_t at = out.size();
    out.resize(at + json_string_room(text.size()));
    out.resize(static_cast<std::size_t>(write_json_string(out.data() + at, text) - out.data()));
}

void JsonObjectWriter::number(std::string_view name, std::uint64_t value) {
    // The head and the digits (20 at most) in one append.
    char text[kHeadRoom + 24];
    std::size_t n = 0;
    if (name.size() <= kHeadRoom - 4)
        n = head(name, text);
    else
        member(name);
    const std::to_chars_result end = std::to_chars(text + n, text + sizeof text, value);
    out_.append(text, end.ptr);
}

void append_hex_digits_by_bytes(std::string& out, std::span<const std::uint8_t> bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (const std::uint8_t byte : bytes) {
        const char pair[] = {kDigits[byte >> 4], kDigits[byte & 0xF]};
        out.append(pair, 2);
    }
}

// Sixteen bytes at a time where the target has SSE2: the nibbles split,
// interleaved high before low, and each made a digit by adding '0', and 39
// more for a to f.
char* write_hex_digits(char* out, std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
#if ZIVIROZO_JSON_SSE2
    const __m128i low_nibbles = _mm_set1_epi8(0x0F);
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i letters = _mm_set1_epi8('a' - '0' - 10);
    const auto digits_of = [&](__m128i nibbles) {
        const __m128i above_nine = _mm_and_si128(_mm_cmpgt_epi8(nibbles, nine), letters);
        return _mm_add_epi8(_mm_add_epi8(nibbles, zero), above_nine);
    };
    for (; bytes.size() - at >= 16; at += 16, out += 32) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(block, 4), low_nibbles);
        const __m128i low = _mm_and_si128(block, low_nibbles);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), digits_of(_mm_unpacklo_epi8(high, low)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                         digits_of(_mm_unpackhi_epi8(high, low)));
    }
#endif
    constexpr char kDigits[] = "0123456789abcdef";
    for (; at < bytes.size(); ++at) {
        *out++ = kDigits[bytes[at] >> 4];
        *out++ = kDigits[bytes[at] & 0xF];
    }
    return out;
}

void append_hex_digits(std::string& out, std::span<const std::uint8_t> bytes) {
    const std::size_t at = out.size();
    out.resize(at + 2 * bytes.size());
    write_hex_digits(out.data() + at, bytes);
}

void JsonObjectWriter::strings(std::string_view name, std::span<const std::string> values) {
    member(name);
    out_ += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out_ += ',';
        append_json_string(out_, values[i]);
    }
    out_ += ']';
}

}  // namespace zivirozo::logs
