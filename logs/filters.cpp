#include "zivirozo/logs/filters.h"

#include <charconv>

#include "common/calendar.h"

namespace zivirozo::logs {
namespace {

char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Reads exactly `width` digits at `at` into `value`.
bool digits(std::string_view text, std::size_t& at, std::size_t width, unsigned& value) {
    if (at + width > text.size()) return false;
    for (std::size_t i = at; i < at + width; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    std::from_chars(text.data() + at, text.data() + at + width, value);
    at += width;
    return true;
}

bool expect(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

}  // namespace

std::optional<std::int64_t> parse_iso_time(std::string_view text) {
    std::size_t at = 0;
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(text, at, 4, year) || !expect(text, at, '-') || !digits(text, at, 2, month) ||
        !expect(text, at, '-') || !digits(text, at, 2, day))
        return std::nullopt;
    if (!is_valid_date(static_cast<int>(year), month, day)) return std::nullopt;
    if (at < text.size() && (text[at] == 'T' || text[at] == 't' || text[at] == ' ')) {
        ++at;
        if (!digits(text, at, 2, hour) || !expect(text, at, ':') || !digits(text, at, 2, minute))
            return std::nullopt;
        if (at < text.size() && text[at] == ':') {
            ++at;
            if (!digits(text, at, 2, second)) return std::nullopt;
            if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
                const std::size_t first = ++at;
                while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
                if (at == first) return std::nullopt;  // fractions of a second are dropped
            }
        }
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    }
    std::int64_t offset = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at++] == '-' ? -1 : 1;
        unsigned offset_hours = 0, offset_minutes = 0;
        if (!digits(text, at, 2, offset_hours)) return std::nullopt;
        if (at < text.size() && text[at] == ':') ++at;
        if (at < text.size() && !digits(text, at, 2, offset_minutes)) return std::nullopt;
        if (offset_hours > 23 || offset_minutes > 59) return std::nullopt;
        offset = sign * static_cast<std::int64_t>(offset_hours * 3600 + offset_minutes * 60);
    }
    if (at != text.size()) return std::nullopt;
    return days_from_civil(static_cast<int>(year), month, day) * 86400 + hour * 3600 + minute * 60 +
           second - offset;
}

bool contains_folded(std::string_view text, std::string_view part) {
    if (part.size() > text.size()) return false;
    for (std::size_t start = 0; start + part.size() <= text.size(); ++start) {
        std::size_t i = 0;
        while (i < part.size() && fold(text[start + i]) == fold(part[i])) ++i;
        if (i == part.size()) return true;
    }
    return false;
}

bool Filters::keeps(std::int64_t time, std::string_view family_name,
                    const std::optional<std::string>& adapter_name) const {
    if (!keeps_time(time)) return false;
    if (!family.empty() && family_name != family) return false;
    if (!adapter.empty() && (!adapter_name || !contains_folded(*adapter_name, adapter)))
        return false;
    return true;
}

}  // namespace zivirozo::logs
