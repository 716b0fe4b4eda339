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
using DecodeEventFn = int(__cdecl*)(const char* source, uint32_t event_id,
                                    const char* const* strings, size_t string_count,
                                    const void* data, size_t data_size, zivirozo_write_fn write,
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
    DecodeEventFn decode_event = nullptr;

    // Nothing when the DLL or one of its three decoding entries cannot be found.
    static std::optional<LoadedLibrary> load(const std::string& path);

    // The pieces of one record through the size-aware entry, kept in memory:
    // what the same DLL writes with no handle involved.
    Pieces pieces_of(std::string_view record) const;
    // The pieces of an event given by its fields, through the DLL's entry of fields.
    Pieces pieces_of_fields(const char* source, uint32_t event_id, const char* const* strings,
                            size_t string_count, const void* data, size_t data_size) const;
};

// The import address table slot through which `module` calls `function` of
// `dll`, or nullptr when it imports no such function.
void** find_import_slot(HMODULE module, const char* dll, const char* function);

}  // namespace zivirozo::testing
