#include "windows/command_line.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "zivirozo/logs/text_encoding.h"
#endif

namespace zivirozo::cli {
namespace {

#if defined(_WIN32)
// The arguments as the wide command line holds them, or none when Windows
// cannot split it.
std::vector<std::string> wide_arguments() {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (wide == nullptr) return arguments;
    for (int i = 0; i < count; ++i) {
        const std::wstring_view argument(wide[i]);
        arguments.push_back(logs::utf16_to_utf8(std::u16string(argument.begin(), argument.end())));
    }
    LocalFree(wide);
    return arguments;
}
#endif

}  // namespace

Utf8Arguments::Utf8Arguments(int argc, char** argv) {
#if defined(_WIN32)
    strings_ = wide_arguments();
#endif
    if (strings_.empty()) strings_.assign(argv, argv + argc);
    for (std::string& argument : strings_) pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
}

}  // namespace zivirozo::cli
