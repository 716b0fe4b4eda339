/*
 * Picks the spelling of a path to give the wide Windows file API: the path as typed while its full
 * form is short enough, else the full path in extended-length form.
 */
#include "zivirozo/logs/file_api_path.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "logs/base/windows/long_path.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {

std::wstring file_api_path(std::string_view utf8_path) {
    const std::u16string typed = utf8_to_utf16(utf8_path);
    const std::wstring wide(typed.begin(), typed.end());
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        // GetFullPathNameW returns the length without terminator when the buffer suffices, else
        // the size needed with it. For 300 characters, the first call gives 301 and the second
        // 300, which is below 301 and ends the loop.
        const DWORD size =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (size == 0) return wide;  // left for the open to report
        const bool fits = size < full.size();
        full.resize(size);
        if (fits) break;
    }
    if (full.size() <= kLongestShortPath) return wide;
    const std::u16string extended = extended_length_path(std::u16string(full.begin(), full.end()));
    return std::wstring(extended.begin(), extended.end());
}

}  // namespace zivirozo::logs
#endif
