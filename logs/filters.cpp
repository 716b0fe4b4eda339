#include "zivirozo/logs/filters.h"

#include <charconv>

#include "logs/base/calendar.h"

namespace zivirozo::logs {
namespace {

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

// How much of the time of day a text gives, and so how long a span it names.
enum class Precision { kDay, kMinute, kSecond };

struct NamedTime {
    std::int64_t first;  // the first second of the span
    Precision precision;
};

std::optional<NamedTime> parse_named_time(std::string_view text) {
    std::size_t at = 0;
    Precision precision = Precision::kDay;
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(text, at, 4, year) || !expect(text, at, '-') || !digits(text, at, 2, month) ||
        !expect(text, at, '-') || !digits(text, at, 2, day))
        return std::nullopt;
    if (!is_valid_date(static_cast<int>(year), month, day)) return std::nullopt;
    if (at < text.size() && (text[at] == 'T' || text[at] == 't' || text[at] == ' ')) {
        ++at;
        if (!digits(text, at, 2, hour) || !expect(text, at, ':') || !digits(text, at, 2, minute))
            return std::nullopt;
        precision = Precision::kMinute;
        if (at < text.size() && text[at] == ':') {
            ++at;
            precision = Precision::kSecond;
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
    return NamedTime{days_from_civil(static_cast<int>(year), month, day) * 86400 + hour * 3600 +
                         minute * 60 + second - offset,
                     precision};
}

// Folds one byte's ASCII letter to lower case.
char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The length of the UTF-8 character that starts at `at`: its lead byte and
// the continuation bytes after it.
std::size_t character_at(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return end - at;
}

}  // namespace

std::optional<std::int64_t> parse_iso_time(std::string_view text) {
    const auto named = parse_named_time(text);
    if (!named) return std::nullopt;
    return named->first;
}

std::optional<std::int64_t> parse_iso_time_end(std::string_view text) {
    const auto named = parse_named_time(text);
    if (!named) return std::nullopt;
    switch (named->precision) {
        case Precision::kDay:
            return named->first + 86399;
        case Precision::kMinute:
            return named->first + 59;
        case Precision::kSecond:
            break;
    }
    return named->first;
}

// Walks name and pattern together; on a mismatch the last `*` takes one more
// character of the name and the walk resumes after it. One `*` to go back to
// is enough: a later `*` can take whatever an earlier one would have.
bool matches_name(std::string_view name, std::string_view pattern) {
    std::size_t n = 0, p = 0;
    std::size_t star = std::string_view::npos, star_name = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_name = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += character_at(name, n);
        } else if (p < pattern.size() && fold(pattern[p]) == fold(name[n])) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            star_name += character_at(name, star_name);
            n = star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool matches_adapter(std::string_view adapter_name, std::string_view pattern) {
    if (matches_name(adapter_name, pattern)) return true;
    if (pattern.find('\\') != std::string_view::npos) return false;
    const std::size_t slash = adapter_name.rfind('\\');
    return slash != std::string_view::npos && matches_name(adapter_name.substr(slash + 1), pattern);
}

bool matches_computer(std::string_view computer_name, std::string_view pattern) {
    if (matches_name(computer_name, pattern)) return true;
    if (pattern.find('.') != std::string_view::npos) return false;
    const std::size_t dot = computer_name.find('.');
    return dot != std::string_view::npos && matches_name(computer_name.substr(0, dot), pattern);
}

bool Filters::keeps_undecoded(std::int64_t time, std::string_view computer_name) const {
    return (!since || time >= *since) && (!until || time <= *until) &&
           (computer.empty() || matches_computer(computer_name, computer));
}

bool Filters::keeps(std::int64_t time, std::string_view computer_name, std::string_view family_name,
                    const std::optional<std::string>& adapter_name) const {
    if (!keeps_undecoded(time, computer_name)) return false;
    if (!family.empty() && family_name != family) return false;
    if (!adapter.empty() && (!adapter_name || !matches_adapter(*adapter_name, adapter)))
        return false;
    return true;
}

}  // namespace zivirozo::logs
