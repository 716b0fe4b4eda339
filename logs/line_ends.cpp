/*
 * Converts the text between CRLF pairs piece by piece and writes kLineEnd for each pair; a lone CR
 * or LF goes through the converter.
 */
#include "line_ends.h"

#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {

void append_utf8_with_line_ends(std::string_view text, std::string& out) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        append_cp1252_as_utf8(text.substr(at, end - at), out);
        if (end == std::string_view::npos) break;
        out += kLineEnd;
        at = end + 2;
    }
}

}  // namespace zivirozo::logs
