// The two ways the UTF-16LE to UTF-8 conversion has of running: unit by unit,
// which every target has; and sixteen bytes at a time over ASCII, where the
// target has SSE2 (every x86-64 build, and the page's WebAssembly, whose
// vectors emscripten's SSE2 intrinsics run on). Event logs' text is ASCII for
// the most part, so the second copies runs of it straight through and hands
// the rest to the first. The tests call each by name to hold them to the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zivirozo::logs {

// Writes the UTF-8 of `units` UTF-16LE code units at `in` to `out`, which has
// room for 3 bytes a unit, and returns the end. An unpaired surrogate becomes
// U+FFFD.
using Utf16ToUtf8Function = char* (*)(const std::uint8_t* in, std::size_t units, char* out);

char* utf16_to_utf8_by_units(const std::uint8_t* in, std::size_t units, char* out);

// The SSE2 path, or nullptr where this build has none (other architectures,
// 32-bit x86 built without SSE2, WebAssembly built without its vectors).
Utf16ToUtf8Function utf16_to_utf8_by_vectors();

// The path the library uses: the vector path where there is one.
char* utf16_to_utf8(const std::uint8_t* in, std::size_t units, char* out);

// The units before the first NUL unit among `units` at `in` (all of them
// without one): strings of event records end at their first NUL. Eight units
// at a time where the target has SSE2.
std::size_t utf16_units_before_nul(const std::uint8_t* in, std::size_t units);

// The UTF-8 of the units before the first NUL unit among `units` at `in`
// (all of them without one), written at `out` (room for 3 bytes a unit);
// `taken` is set to the units written. The same bytes as
// utf16_units_before_nul and then utf16_to_utf8, in one pass where the
// target has SSE2.
using Utf16BeforeNulFunction = char* (*)(const std::uint8_t* in, std::size_t units, char* out,
                                         std::size_t& taken);

char* utf16_to_utf8_before_nul_by_units(const std::uint8_t* in, std::size_t units, char* out,
                                        std::size_t& taken);
Utf16BeforeNulFunction utf16_to_utf8_before_nul_by_vectors();
char* utf16_to_utf8_before_nul(const std::uint8_t* in, std::size_t units, char* out,
                               std::size_t& taken);

// The same appended to `out`; returns the units taken.
std::size_t append_utf16_before_nul(const std::uint8_t* in, std::size_t units, std::string& out);

}  // namespace zivirozo::logs
