#include "windows/wildcards.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "windows/name_pattern.h"
#include "zivirozo/logs/file_api_path.h"
#include "zivirozo/logs/text_encoding.h"
#endif

namespace zivirozo::cli {
namespace {

#if defined(_WIN32)
// The names of the files (not folders) in `folder`, a folder as typed.
// FindFirstFileW matches patterns itself, but against the short 8.3 names
// too, so that "*.evt" would list "System.evtx" as well: the folder is listed
// whole and the long names matched here.
std::vector<std::string> files_in(std::string_view folder) {
    const std::wstring search = logs::file_api_path(std::string(folder) + "*");
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileExW(search.c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
    std::vector<std::string> names;
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        const std::wstring_view name(found.cFileName);
        names.push_back(logs::utf16_to_utf8(std::u16string(name.begin(), name.end())));
    } while (FindNextFileW(find, &found) != 0);
    FindClose(find);
    return names;
}
#endif

}  // namespace

ExpandedInputs expand_wildcards(const std::vector<std::string>& arguments) {
    ExpandedInputs expanded;
#if defined(_WIN32)
    for (const std::string& argument : arguments) {
        if (!has_wildcards(argument)) {
            expanded.inputs.push_back(argument);
            continue;
        }
        std::vector<std::string> paths =
            paths_matching(argument, files_in(split_path(argument).folder));
        if (paths.empty()) expanded.unmatched.push_back(argument);
        expanded.inputs.insert(expanded.inputs.end(), paths.begin(), paths.end());
    }
#else
    expanded.inputs = arguments;
#endif
    return expanded;
}

}  // namespace zivirozo::cli
