#include "utf16_paths.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define ZIVIROZO_UTF16_SSE2 1
#else
#define ZIVIROZO_UTF16_SSE2 0
#endif

namespace zivirozo::logs {
namespace {

char32_t unit_at(const std::uint8_t* in, std::size_t i) {
    return static_cast<char32_t>(in[2 * i] | in[2 * i + 1] << 8);
}

// The code point at unit `i` (a surrogate pair takes two units, `i` is left
// on the second) written as UTF-8 at `out`; returns the end.
char* put_code_point(const std::uint8_t* in, std::size_t units, std::size_t& i, char* out) {
    char32_t c = unit_at(in, i);
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
        return out;
    }
    if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
        return out;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
        if (c <= 0xDBFF && i + 1 < units && unit_at(in, i + 1) >= 0xDC00 &&
            unit_at(in, i + 1) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit_at(in, ++i) - 0xDC00);
            *out++ = static_cast<char>(0xF0 | (c >> 18));
            *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
            return out;
        }
        c = 0xFFFD;  // an unpaired surrogate
    }
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
    return out;
}

#if ZIVIROZO_UTF16_SSE2
// The units from `i` on, fewer than eight, of a text whose units before `i`
// this conversion wrote up to `out`.
char* tail_by_vectors(const std::uint8_t* in, std::size_t units, std::size_t i, char* out) {
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    // When the eight units that end the text are all ASCII, they are stored
    // over the bytes of those before the rest, which were ASCII too and took
    // a byte each.
    if (i < units && units >= 8) {
        const __m128i block =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * (units - 8)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(block, high), zero)) == 0xFFFF) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out - (i - (units - 8))),
                             _mm_packus_epi16(block, block));
            return out + (units - i);
        }
    }
    // Four ASCII units whole (a store of 4 bytes, where 4 units have 12).
    if (units - i >= 4) {
        const __m128i block = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 2 * i));
        const auto ascii = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(block, high), zero)));
        if ((ascii & 0xFF) == 0xFF) {
            const auto narrow =
                static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(block, block)));
            std::memcpy(out, &narrow, 4);
            out += 4;
            i += 4;
        }
    }
    for (; i < units; ++i) out = put_code_point(in, units, i, out);
    return out;
}

// Eight units at a time: a block of ASCII is narrowed and stored whole; in
// a block that is not, the ASCII before the first other unit is kept from the
// same store and that unit is written by put_code_point. Stores of 8 bytes
// stay within the room: 8 units left have 24 bytes of it.
// One block of eight units at `in` + 2 `i`: its ASCII before the first other
// unit is narrowed and kept (the store of all eight stays within the room),
// and that unit, if any, written by put_code_point. `i` and `out` move past
// what was written.
inline void block_by_vectors(const std::uint8_t* in, std::size_t units, __m128i block,
                             std::size_t& i, char*& out) {
    const auto ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(
        _mm_and_si128(block, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128())));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(block, block));
    if (ascii == 0xFFFF) {
        out += 8;
        i += 8;
        return;
    }
    // Two mask bits a unit: the count of ASCII units before the first other.
    const auto leading = static_cast<std::size_t>(std::countr_zero(~ascii)) / 2;
    out += leading;
    i += leading;
    out = put_code_point(in, units, i, out);
    ++i;
}

char* by_vectors(const std::uint8_t* in, std::size_t units, char* out) {
    std::size_t i = 0;
    while (i + 8 <= units)
        block_by_vectors(in, units, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i)),
                         i, out);
    return tail_by_vectors(in, units, i, out);
}

// As by_vectors, each block also looked at for a NUL unit, where the text
// ends: the text is read once, not searched first and converted after.
char* before_nul_by_vectors(const std::uint8_t* in, std::size_t units, char* out,
                            std::size_t& taken) {
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    bool ends = false;  // a NUL unit was found: `units` is cut at it
    while (i + 8 <= units) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
        if (const auto nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, zero)));
            nul != 0) {
            units = i + static_cast<std::size_t>(std::countr_zero(nul)) / 2;
            ends = true;
            break;
        }
        // A pair's second unit is never NUL: the pair stays within the text.
        block_by_vectors(in, units, block, i, out);
    }
    // Fewer than eight units left, not yet looked at for a NUL: the eight
    // that end the input, over some that hold none.
    if (!ends && i < units) {
        if (units >= 8) {
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * (units - 8)));
            if (const auto nul =
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, zero)));
                nul != 0)
                units = units - 8 + static_cast<std::size_t>(std::countr_zero(nul)) / 2;
        } else {
            std::size_t end = i;
            while (end < units && (in[2 * end] != 0 || in[2 * end + 1] != 0)) ++end;
            units = end;
        }
    }
    taken = units;
    return tail_by_vectors(in, units, i, out);
}
#endif

}  // namespace

char* utf16_to_utf8_by_units(const std::uint8_t* in, std::size_t units, char* out) {
    for (std::size_t i = 0; i < units; ++i) out = put_code_point(in, units, i, out);
    return out;
}

char* utf16_to_utf8_before_nul_by_units(const std::uint8_t* in, std::size_t units, char* out,
                                        std::size_t& taken) {
    taken = utf16_units_before_nul(in, units);
    return utf16_to_utf8_by_units(in, taken, out);
}

Utf16BeforeNulFunction utf16_to_utf8_before_nul_by_vectors() {
#if ZIVIROZO_UTF16_SSE2
    return &before_nul_by_vectors;
#else
    return nullptr;
#endif
}

char* utf16_to_utf8_before_nul(const std::uint8_t* in, std::size_t units, char* out,
                               std::size_t& taken) {
#if ZIVIROZO_UTF16_SSE2
    return before_nul_by_vectors(in, units, out, taken);
#else
    return utf16_to_utf8_before_nul_by_units(in, units, out, taken);
#endif
}

Utf16ToUtf8Function utf16_to_utf8_by_vectors() {
#if ZIVIROZO_UTF16_SSE2
    return &by_vectors;
#else
    return nullptr;
#endif
}

char* utf16_to_utf8(const std::uint8_t* in, std::size_t units, char* out) {
#if ZIVIROZO_UTF16_SSE2
    return by_vectors(in, units, out);
#else
    return utf16_to_utf8_by_units(in, units, out);
#endif
}

std::size_t utf16_units_before_nul(const std::uint8_t* in, std::size_t units) {
    std::size_t i = 0;
#if ZIVIROZO_UTF16_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= units; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
        const auto nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, zero)));
        if (nul != 0) return i + static_cast<std::size_t>(std::countr_zero(nul)) / 2;
    }
    // The eight units that end the text, over some already looked at, which
    // hold no NUL.
    if (i < units && units >= 8) {
        const __m128i block =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * (units - 8)));
        const auto nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, zero)));
        return nul != 0 ? units - 8 + static_cast<std::size_t>(std::countr_zero(nul)) / 2 : units;
    }
#endif
    for (; i < units; ++i)
        if (in[2 * i] == 0 && in[2 * i + 1] == 0) break;
    return i;
}

}  // namespace zivirozo::logs
