#include "zivirozo/logs/control_escapes.h"

#include <cstdint>

namespace zivirozo::logs {
namespace {

void append_escape(unsigned value, std::string& out) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[value >> 4];
    out += kDigits[value & 0xF];
}

}  // namespace

std::string escape_controls(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const auto byte = static_cast<std::uint8_t>(utf8[at]);
        const bool c0 =
            (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F;
        // C1 controls, U+0080 to U+009F, are 0xC2 0x80 to 0xC2 0x9F in UTF-8.
        const bool c1 = byte == 0xC2 && at + 1 < utf8.size() &&
                        (static_cast<std::uint8_t>(utf8[at + 1]) & 0xE0) == 0x80;
        if (c0) {
            append_escape(byte, out);
        } else if (c1) {
            append_escape(static_cast<std::uint8_t>(utf8[++at]), out);
        } else {
            out += utf8[at];
        }
    }
    return out;
}

}  // namespace zivirozo::logs
