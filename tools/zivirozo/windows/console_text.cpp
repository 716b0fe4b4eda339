#include "windows/console_text.h"

#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::cli {
namespace {

// How many bytes a UTF-8 sequence with this lead byte has; 0 for a byte that
// cannot start one.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// Where the unfinished sequence at the end of `text` begins, or its size
// when the text ends on a whole character.
std::size_t unfinished_tail(std::string_view text) {
    const std::size_t lookback = std::min<std::size_t>(3, text.size());
    for (std::size_t back = 1; back <= lookback; ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;
        const std::size_t length = sequence_length(byte);
        return length > back ? text.size() - back : text.size();
    }
    return text.size();
}

void append_utf16(std::string_view utf8, std::u16string& out) {
    out += logs::utf8_to_utf16(utf8);
}

}  // namespace

void ConsoleText::append(std::string_view bytes, std::u16string& out) {
    if (encoding_ == ConsoleEncoding::kCp1252) {
        append_utf16(logs::cp1252_to_utf8(bytes), out);
        return;
    }
    held_.append(bytes);
    const std::size_t end = unfinished_tail(held_);
    append_utf16(std::string_view(held_).substr(0, end), out);
    held_.erase(0, end);
}

void ConsoleText::finish(std::u16string& out) {
    append_utf16(held_, out);
    held_.clear();
}

}  // namespace zivirozo::cli
