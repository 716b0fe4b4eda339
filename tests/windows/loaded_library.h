// zivirozo.dll as a host loads it: LoadLibrary, then the entries by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "zivirozo/zivirozo.h"

namespace zivirozo::testing {

using PrintEventFn = int(__cdecl*)(void* out, const void* record);
using DecodeFn = int(__cdecl*)(const void* record, size_t size, zivirozo_write_fn write,
                               void* context);

struct Pieces {
    int result = -1;
    std::vector<std::string> pieces;

    std::string text() const;
};

struct LoadedLibrary {
    HMODULE module = nullptr;
    PrintEventFn print_event = nullptr;
    DecodeFn decode = nullptr;

    // Nothing when the DLL or one of its two entries cannot be found.
    static std::optional<LoadedLibrary> load(const std::string& path);

    // The pieces of one record through the size-aware entry, kept in memory:
    // what the same DLL writes with no handle involved.
    Pieces pieces_of(std::string_view record) const;
};

// The import address table slot through which `module` calls `function` of
// `dll`, or nullptr when it imports no such function.
void** find_import_slot(HMODULE module, const char* dll, const char* function);

}  // namespace zivirozo::testing
