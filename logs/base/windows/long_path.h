// Paths past MAX_PATH: the wide file API takes them in the extended-length
// form, "\\?\" before a full path, which it then passes on unparsed.
#pragma once

#include <string>
#include <string_view>

namespace zivirozo::logs {

// The characters a path may have, its terminator left out, before the file
// API needs the extended-length form.
inline constexpr std::size_t kLongestShortPath = 259;

// `full_path` (absolute, with backslashes, as GetFullPathNameW gives it) in
// the extended-length form when it is too long for the plain one:
// "\\?\C:\..." for a drive, "\\?\UNC\server\share\..." for a share. Shorter
// paths, those already in a "\\?\" or "\\.\" form, and anything else the
// form cannot express come back unchanged.
std::u16string extended_length_path(std::u16string_view full_path);

}  // namespace zivirozo::logs
