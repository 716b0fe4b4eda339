// The ways crc32() has of computing the checksum: tables, sixteen bytes at a
// time, which every target has; and carry-less multiplication, on x86
// processors that have it, on 128-bit or on 512-bit registers. crc32() picks
// one the first time it runs; the tests and benchmarks call each by name to
// hold them to the same answers.
#pragma once

#include <cstdint>
#include <span>

namespace zivirozo::logs {

using Crc32Function = std::uint32_t (*)(std::span<const std::uint8_t> bytes, std::uint32_t crc);

std::uint32_t crc32_by_tables(std::span<const std::uint8_t> bytes, std::uint32_t crc);

// The carry-less multiply path, or nullptr where this build or this processor
// has none (WebAssembly, other architectures, x86 without PCLMULQDQ).
Crc32Function crc32_by_carry_less_multiply();
// The same, four multiplies to an instruction on 512-bit registers, or
// nullptr where this build, processor or system has none (x86-64 with
// VPCLMULQDQ and AVX-512 alone).
Crc32Function crc32_by_wide_carry_less_multiply();

}  // namespace zivirozo::logs
