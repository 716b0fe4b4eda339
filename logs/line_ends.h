// The library's text (Windows-1252, CRLF line ends) as the renderers write
// it: UTF-8 with the platform's line ends.
#pragma once

#include <string>
#include <string_view>

namespace zivirozo::logs {

#if defined(_WIN32)
inline constexpr std::string_view kLineEnd = "\r\n";
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif

// `text` appended to `out` in UTF-8, each CRLF the platform's line end.
void append_utf8_with_line_ends(std::string_view text, std::string& out);

}  // namespace zivirozo::logs
