#include "logs/field_text.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "logs/base/calendar.h"
#include "zivirozo/logs/event.h"

namespace zivirozo::logs {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::int64_t seconds_of_system_time(std::string_view text) {
    int y = 0;
    unsigned mo = 0, d = 0, h = 0, mi = 0, s = 0;
    const std::string terminated(text.substr(0, 64));
    if (std::sscanf(terminated.c_str(), "%d-%u-%uT%u:%u:%u", &y, &mo, &d, &h, &mi, &s) != 6 ||
        y < 1601 || y > 30827 || mo < 1 || mo > 12 || d < 1 || d > 31)
        return 0;
    return days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

void bytes_of_hex_text(std::string_view text, std::vector<std::uint8_t>& out) {
    out.clear();
    if (text.size() % 2 != 0) return;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hex_digit(text[i]), low = hex_digit(text[i + 1]);
        if (high < 0 || low < 0) {
            out.clear();
            return;
        }
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
}

std::uint16_t event_type_of_level(std::uint64_t level) {
    if (level == 1 || level == 2) return event_type::kError;
    if (level == 3) return event_type::kWarning;
    return event_type::kInformation;
}

std::uint64_t number_of_text(std::string_view text) {
    std::uint64_t number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

}  // namespace zivirozo::logs
