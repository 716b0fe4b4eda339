/*
 * Converts between UTF-8 and UTF-16 strings by way of little-endian byte strings, on which the
 * library's own converters work.
 */
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {

std::u16string utf8_to_utf16(std::string_view utf8) {
    const std::string bytes = utf8_to_utf16le(utf8);
    std::u16string out(bytes.size() / 2, u'\0');
    // Low byte first: AC 20 gives 0x20AC. Without the unsigned casts, a byte from 0x80 up could be
    // sign-extended and spoil the unit's other bits.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return out;
}

std::string utf16_to_utf8(std::u16string_view utf16) {
    std::string bytes;
    bytes.reserve(utf16.size() * 2);
    for (const char16_t unit : utf16) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return utf16le_to_utf8(bytes);
}

}  // namespace zivirozo::logs
