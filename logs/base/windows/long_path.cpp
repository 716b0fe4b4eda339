/*
 * Puts the extended-length prefix before full paths over the limit, by testing the path's opening
 * characters.
 */
#include "logs/base/windows/long_path.h"

namespace zivirozo::logs {
namespace {

bool is_drive_path(std::u16string_view path) {
    const auto letter = [](char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    };
    return path.size() >= 3 && letter(path[0]) && path[1] == u':' && path[2] == u'\\';
}

}  // namespace

std::u16string extended_length_path(std::u16string_view full_path) {
    if (full_path.size() <= kLongestShortPath) return std::u16string(full_path);
    // Tested before the share case below, which also matches two leading backslashes and would
    // prefix such a path a second time.
    if (full_path.starts_with(u"\\\\?\\") || full_path.starts_with(u"\\\\.\\"))
        return std::u16string(full_path);
    if (is_drive_path(full_path)) return u"\\\\?\\" + std::u16string(full_path);
    // The share's own two backslashes are dropped, as the prefix ends in one.
    if (full_path.starts_with(u"\\\\"))
        return u"\\\\?\\UNC\\" + std::u16string(full_path.substr(2));
    return std::u16string(full_path);
}

}  // namespace zivirozo::logs
