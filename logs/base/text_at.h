// The converters the readers and the record writer use beyond the public
// ones: writing at a pointer, into room their caller made once (for output
// that is not a std::string, the bytes of an ANSI record), and reading a
// record's text up to its NUL in the same pass as it is converted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zivirozo::logs {

// Writes the Windows-1252 of `utf8` at `out`, which has room for a byte of
// each of its bytes, with '?' for what Windows-1252 cannot hold and for each
// malformed sequence's byte; returns the end.
char* utf8_to_cp1252_at(std::string_view utf8, char* out);

// The UTF-8 of the Windows-1252 text before the first NUL of `cp1252` (all of
// it without one) appended to `out`; returns the bytes taken. The same as
// finding the NUL and then append_cp1252_as_utf8.
std::size_t append_cp1252_before_nul(std::string_view cp1252, std::string& out);

}  // namespace zivirozo::logs
