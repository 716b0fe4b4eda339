// Converters that write at a pointer, into room their caller made once: for
// output that is not a std::string (the bytes of an ANSI record), or that is
// built a piece after another in one buffer.
#pragma once

#include <string_view>

namespace zivirozo::logs {

// Writes the Windows-1252 of `utf8` at `out`, which has room for a byte of
// each of its bytes, with '?' for what Windows-1252 cannot hold and for each
// malformed sequence's byte; returns the end.
char* utf8_to_cp1252_at(std::string_view utf8, char* out);

}  // namespace zivirozo::logs
