#include "windows/name_pattern.h"

#include <algorithm>
#include <span>

#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::cli {
namespace {

// Upper-case mappings of the letters file names mostly use, one row a run of
// code points: moved by `shift`, or with `pairs` upper and lower case
// alternating from `first` on.
struct CaseRun {
    char16_t first;
    char16_t last;
    int shift;
    bool pairs;
};

constexpr CaseRun kUpperCase[] = {
    {0x0061, 0x007A, -32, false},  // Latin a-z
    {0x00E0, 0x00F6, -32, false},  // Latin-1 letters, before the division sign
    {0x00F8, 0x00FE, -32, false},  //
    {0x00FF, 0x00FF, 121, false},  // y with diaeresis
    {0x0100, 0x012F, 0, true},     // Latin Extended-A
    {0x0132, 0x0137, 0, true},     //
    {0x0139, 0x0148, 0, true},     //
    {0x014A, 0x0177, 0, true},     //
    {0x0179, 0x017E, 0, true},     //
    {0x03AC, 0x03AC, -38, false},  // Greek with tonos
    {0x03AD, 0x03AF, -37, false},  //
    {0x03B1, 0x03C1, -32, false},  // Greek alpha to rho
    {0x03C2, 0x03C2, -31, false},  // final sigma
    {0x03C3, 0x03CB, -32, false},  // sigma to upsilon with dialytika
    {0x03CC, 0x03CC, -64, false},  //
    {0x03CD, 0x03CE, -63, false},  //
    {0x0430, 0x044F, -32, false},  // Cyrillic
    {0x0450, 0x045F, -80, false},  //
    {0xFF41, 0xFF5A, -32, false},  // fullwidth Latin
};

char16_t upper(char16_t unit) {
    for (const CaseRun& run : std::span(kUpperCase)) {
        if (unit < run.first || unit > run.last) continue;
        if (run.pairs) return (unit - run.first) % 2 == 1 ? static_cast<char16_t>(unit - 1) : unit;
        return static_cast<char16_t>(unit + run.shift);
    }
    return unit;
}

std::u16string upper(std::string_view utf8) {
    std::u16string text = logs::utf8_to_utf16(utf8);
    for (char16_t& unit : text) unit = upper(unit);
    return text;
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// How many units the character at `at` takes: two for a surrogate pair.
std::size_t character_size(std::u16string_view text, std::size_t at) {
    const bool pair = at + 1 < text.size() && text[at] >= 0xD800 && text[at] <= 0xDBFF &&
                      text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
    return pair ? 2 : 1;
}

// The usual greedy match with one point to return to after the last '*'.
bool matches(std::u16string_view pattern, std::u16string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::u16string_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = ++p;
            resume = n;
        } else if (p < pattern.size() && pattern[p] == u'?') {
            ++p;
            n += character_size(name, n);
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (star != std::u16string_view::npos) {
            p = star;
            resume += character_size(name, resume);
            n = resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

}  // namespace

bool has_wildcards(std::string_view path) {
    return path.find_first_of("*?") != std::string_view::npos;
}

PathParts split_path(std::string_view path) {
    std::size_t cut = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (is_separator(path[i])) cut = i + 1;
    if (cut == 0 && path.size() >= 2 && path[1] == ':') cut = 2;
    return {path.substr(0, cut), path.substr(cut)};
}

bool matches_pattern(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*") pattern = "*";
    return matches(upper(pattern), upper(name));
}

bool name_before(std::string_view a, std::string_view b) {
    const std::u16string upper_a = upper(a);
    const std::u16string upper_b = upper(b);
    if (upper_a != upper_b) return upper_a < upper_b;
    return logs::utf8_to_utf16(a) < logs::utf8_to_utf16(b);
}

std::vector<std::string> paths_matching(std::string_view pattern,
                                        std::vector<std::string> names_in_folder) {
    const PathParts parts = split_path(pattern);
    std::erase_if(names_in_folder,
                  [&](const std::string& name) { return !matches_pattern(parts.name, name); });
    std::sort(names_in_folder.begin(), names_in_folder.end(),
              [](const std::string& a, const std::string& b) { return name_before(a, b); });
    for (std::string& name : names_in_folder) name.insert(0, parts.folder);
    return names_in_folder;
}

}  // namespace zivirozo::cli
