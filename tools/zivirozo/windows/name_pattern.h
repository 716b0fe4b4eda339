// File name patterns as Windows programs expand them themselves (the
// Windows shell passes "*.evtx" on unexpanded): '*' and '?' in the last part
// of a path, names compared without case, the matches listed in name order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zivirozo::cli {

bool has_wildcards(std::string_view path);

// A path as typed, cut after its last separator ('\\' or '/') or after a
// drive's colon: "C:\logs\" and "*.evtx", "C:" and "*.evt", "" and "*.bin".
struct PathParts {
    std::string_view folder;
    std::string_view name;
};
PathParts split_path(std::string_view path);

// Whether `name` matches `pattern`: '*' any run of characters, '?' one;
// letters compared without case, as Windows compares file names. "*.*"
// matches every name, dotted or not, as it does on Windows.
bool matches_pattern(std::string_view pattern, std::string_view name);

// Name order: without case, then by code point so that the order is total.
bool name_before(std::string_view a, std::string_view b);

// The paths `pattern` names among the file names of its folder, each its
// folder as typed followed by the name, in name order.
std::vector<std::string> paths_matching(std::string_view pattern,
                                        std::vector<std::string> names_in_folder);

}  // namespace zivirozo::cli
