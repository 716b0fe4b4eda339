#include <cstdint>
#include <string_view>
#include <vector>

#include <windows.h>

#include "host_checks.h"

namespace zivirozo::testing {
namespace {

struct VersionString {
    const char* name;
    std::string_view value;
};

constexpr VersionString kVersionStrings[] = {
    {"FileDescription", "Halvoren Event Log Decode Library"},
    {"InternalName", "zivirozo"},
    {"OriginalFilename", "zivirozo.dll"},
    {"FileVersion", "2, 34, 0, 0"},
    {"ProductVersion", "2, 34, 0, 0"},
};

}  // namespace

void check_version_resource(Ledger& ledger, const std::string& dll_path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(dll_path.c_str(), &ignored);
    std::vector<char> info(size);
    if (!ledger.expect(size > 0 && GetFileVersionInfoA(dll_path.c_str(), 0, size, info.data()),
                       "the DLL has a version resource"))
        return;

    for (const VersionString& row : kVersionStrings) {
        const std::string query = std::string("\\StringFileInfo\\040904b0\\") + row.name;
        char* value = nullptr;
        UINT length = 0;
        const bool found =
            VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length);
        const std::string_view text = found && value ? std::string_view(value) : "(missing)";
        ledger.expect(text == row.value, std::string(row.name) + " reads " + visible(text) +
                                             ", expected " + visible(row.value));
    }

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    const bool found =
        VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed;
    ledger.expect(found && fixed->dwSignature == VS_FFI_SIGNATURE &&
                      fixed->dwFileVersionMS == 0x00020022 && fixed->dwFileVersionLS == 0 &&
                      fixed->dwProductVersionMS == 0x00020022 && fixed->dwProductVersionLS == 0,
                  "the fixed file and product versions are 2.34.0.0");

    WORD* translation = nullptr;
    const bool has_translation = VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                                                reinterpret_cast<void**>(&translation), &length);
    ledger.expect(
        has_translation && length >= 4 && translation[0] == 0x0409 && translation[1] == 0x04B0,
        "the translation names English (US), Unicode: 040904b0");
}

}  // namespace zivirozo::testing
