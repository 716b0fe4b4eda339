#include "zivirozo/logs/control_escapes.h"

#include <array>
#include <cstdint>

namespace zivirozo::logs {
namespace {

void append_escape(unsigned value, std::string& out) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[value >> 4];
    out += kDigits[value & 0xF];
}

// The bytes that may start an escape: C0 controls but tab, LF and CR, DEL,
// and 0xC2, the lead byte of the C1 controls in UTF-8.
constexpr std::array<bool, 256> make_escape_starts() {
    std::array<bool, 256> starts{};
    for (std::size_t b = 0; b < 0x20; ++b) starts[b] = b != '\t' && b != '\r' && b != '\n';
    starts[0x7F] = true;
    starts[0xC2] = true;
    return starts;
}
constexpr std::array<bool, 256> kEscapeStarts = make_escape_starts();

}  // namespace

std::string escape_controls(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    append_escaped_controls(utf8, out);
    return out;
}

void append_escaped_controls(std::string_view utf8, std::string& out) {
    std::size_t at = 0;
    while (at < utf8.size()) {
        // The run of bytes that stay as they are, copied at once.
        std::size_t end = at;
        while (end < utf8.size() && !kEscapeStarts[static_cast<std::uint8_t>(utf8[end])]) ++end;
        out.append(utf8.data() + at, end - at);
        if (end == utf8.size()) return;
        at = end;
        const auto byte = static_cast<std::uint8_t>(utf8[at]);
        // C1 controls, U+0080 to U+009F, are 0xC2 0x80 to 0xC2 0x9F in UTF-8.
        if (byte != 0xC2) {
            append_escape(byte, out);
        } else if (at + 1 < utf8.size() &&
                   (static_cast<std::uint8_t>(utf8[at + 1]) & 0xE0) == 0x80) {
            append_escape(static_cast<std::uint8_t>(utf8[++at]), out);
        } else {
            out += utf8[at];
        }
        ++at;
    }
}

}  // namespace zivirozo::logs
