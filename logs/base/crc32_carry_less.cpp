// CRC-32 by carry-less multiplication (PCLMULQDQ): the buffer is folded 64
// bytes at a time into four 128-bit remainders, these into one, and that is
// reduced to 32 bits by Barrett's method. The checksum's polynomial is taken
// bit-reflected, as the tables take it, so that bytes load in their own order.
#include "crc32_paths.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ZIVIROZO_CRC32_CARRY_LESS 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace zivirozo::logs {

#ifdef ZIVIROZO_CRC32_CARRY_LESS
namespace {

// The generator x^32 + x^26 + ... + 1, highest power first.
constexpr std::uint64_t kPolynomial = 0x104C11DB7;

// x^n mod P.
constexpr std::uint64_t power_mod(unsigned n) {
    std::uint64_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r >> 32) r ^= kPolynomial;
    }
    return r;
}

// x^64 div P, 33 bits: long division, one power of the dividend at a time.
constexpr std::uint64_t quotient_of_x64() {
    std::uint64_t rest = 0, q = 0;
    for (int power = 64; power >= 0; --power) {
        rest = rest << 1 | (power == 64 ? 1 : 0);
        q <<= 1;
        if (rest >> 32) {
            rest ^= kPolynomial;
            q |= 1;
        }
    }
    return q;
}

constexpr std::uint64_t reflect(std::uint64_t v, unsigned bits) {
    std::uint64_t r = 0;
    for (unsigned i = 0; i < bits; ++i) r |= ((v >> i) & 1) << (bits - 1 - i);
    return r;
}

// The multiplier that moves a 64-bit half of a remainder `n` bits further
// along the message: x^n mod P in the reflected order, one bit up, because the
// reflected product of two 64-bit halves comes out one bit short.
constexpr std::uint64_t fold_by(unsigned n) {
    return reflect(power_mod(n), 32) << 1;
}

// The two multipliers that fold a 128-bit remainder onto the block `distance`
// bits further on: its first half (the higher powers) moves distance + 32 bits
// and its second half distance - 32, so that both products, 96 bits each, line
// up with that block.
struct FoldPair {
    std::uint64_t first_half, second_half;
};
constexpr FoldPair fold_pair(unsigned distance) {
    return {fold_by(distance + 32), fold_by(distance - 32)};
}

constexpr FoldPair kFold512 = fold_pair(4 * 128);  // across four remainders
constexpr FoldPair kFold128 = fold_pair(128);      // onto the next block
constexpr std::uint64_t kFold64 = fold_by(64);
constexpr std::uint64_t kReflectedPolynomial = reflect(kPolynomial, 33);
constexpr std::uint64_t kReflectedQuotient = reflect(quotient_of_x64(), 33);

#if defined(__i386__)
// 32-bit Windows keeps the stack 4-byte aligned; the 128-bit values spilled in
// the folding loop need 16.
#define ZIVIROZO_CARRY_LESS_TARGET __attribute__((target("pclmul"), force_align_arg_pointer))
#else
#define ZIVIROZO_CARRY_LESS_TARGET __attribute__((target("pclmul")))
#endif

ZIVIROZO_CARRY_LESS_TARGET inline __m128i load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

ZIVIROZO_CARRY_LESS_TARGET inline __m128i pair(FoldPair k) {
    return _mm_set_epi64x(static_cast<long long>(k.second_half),
                          static_cast<long long>(k.first_half));
}

// The remainder `r` moved onto `next`, the block the multipliers `k` reach.
ZIVIROZO_CARRY_LESS_TARGET inline __m128i fold(__m128i r, __m128i k, __m128i next) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(r, k, 0x00), _mm_clmulepi64_si128(r, k, 0x11)), next);
}

// The running CRC state (not inverted) after `size` bytes, a multiple of 16
// and at least 64, starting from `state`.
ZIVIROZO_CARRY_LESS_TARGET std::uint32_t fold_blocks(const std::uint8_t* p, std::size_t size,
                                                     std::uint32_t state) {
    __m128i r0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i r1 = load(p + 16);
    __m128i r2 = load(p + 32);
    __m128i r3 = load(p + 48);
    p += 64;
    size -= 64;

    const __m128i k512 = pair(kFold512);
    for (; size >= 64; size -= 64, p += 64) {
        r0 = fold(r0, k512, load(p));
        r1 = fold(r1, k512, load(p + 16));
        r2 = fold(r2, k512, load(p + 32));
        r3 = fold(r3, k512, load(p + 48));
    }

    const __m128i k128 = pair(kFold128);
    __m128i r = fold(r0, k128, r1);
    r = fold(r, k128, r2);
    r = fold(r, k128, r3);
    for (; size >= 16; size -= 16, p += 16) r = fold(r, k128, load(p));

    // 128 bits to 64: the first half moves 64 bits onto the second, then the
    // low 32 of what is left move 32 bits on.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    r = _mm_xor_si128(_mm_srli_si128(r, 8), _mm_clmulepi64_si128(r, k128, 0x10));
    const __m128i k64 = _mm_set_epi64x(0, static_cast<long long>(kFold64));
    r = _mm_xor_si128(_mm_srli_si128(r, 4),
                      _mm_clmulepi64_si128(_mm_and_si128(r, low32), k64, 0x00));

    // Barrett: the quotient estimated with x^64 div P, and its multiple of P
    // taken away, leave the remainder in the second 32-bit lane.
    const __m128i barrett = _mm_set_epi64x(static_cast<long long>(kReflectedQuotient),
                                           static_cast<long long>(kReflectedPolynomial));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(r, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    r = _mm_xor_si128(r, t);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(r, 4)));
}

std::uint32_t crc32_folded(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
    if (bytes.size() < 64) return crc32_by_tables(bytes, crc);
    const std::size_t folded = bytes.size() & ~std::size_t{15};
    const std::uint32_t state = fold_blocks(bytes.data(), folded, ~crc);
    return crc32_by_tables(bytes.subspan(folded), ~state);
}

bool has_carry_less_multiply() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (ecx & bit_PCLMUL) != 0 && (edx & bit_SSE2) != 0;
}

}  // namespace

Crc32Function crc32_by_carry_less_multiply() {
    return has_carry_less_multiply() ? &crc32_folded : nullptr;
}

#else

Crc32Function crc32_by_carry_less_multiply() {
    return nullptr;
}

#endif

}  // namespace zivirozo::logs
