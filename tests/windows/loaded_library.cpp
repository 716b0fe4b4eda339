#include "loaded_library.h"

#include <cstring>

namespace zivirozo::testing {
namespace {

int __cdecl keep_piece(void* context, const char* text, size_t length) {
    static_cast<Pieces*>(context)->pieces.emplace_back(text, length);
    return 1;
}

template <typename T>
const T* at_rva(HMODULE module, DWORD rva) {
    return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(module) + rva);
}

// GetProcAddress's FARPROC goes through the generic function pointer type,
// which converts to any other without a warning.
template <typename Function>
Function entry_named(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

std::string Pieces::text() const {
    std::string all;
    for (const std::string& piece : pieces) all += piece;
    return all;
}

std::optional<LoadedLibrary> LoadedLibrary::load(const std::string& path) {
    LoadedLibrary library;
    library.module = LoadLibraryA(path.c_str());
    if (library.module == nullptr) return std::nullopt;
    library.print_event = entry_named<PrintEventFn>(library.module, "PrintHalvorenEvent");
    library.decode = entry_named<DecodeFn>(library.module, "zivirozo_decode");
    library.decode_event = entry_named<DecodeEventFn>(library.module, "zivirozo_decode_event");
    if (library.print_event == nullptr || library.decode == nullptr ||
        library.decode_event == nullptr)
        return std::nullopt;
    return library;
}

Pieces LoadedLibrary::pieces_of(std::string_view record) const {
    Pieces out;
    out.result = decode(record.data(), record.size(), keep_piece, &out);
    return out;
}

Pieces LoadedLibrary::pieces_of_fields(const char* source, uint32_t event_id,
                                       const char* const* strings, size_t string_count,
                                       const void* data, size_t data_size) const {
    Pieces out;
    out.result =
        decode_event(source, event_id, strings, string_count, data, data_size, keep_piece, &out);
    return out;
}

void** find_import_slot(HMODULE module, const char* dll, const char* function) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt = at_rva<IMAGE_NT_HEADERS>(module, static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return nullptr;
    for (const auto* entry = at_rva<IMAGE_IMPORT_DESCRIPTOR>(module, imports.VirtualAddress);
         entry->Name != 0; ++entry) {
        if (_stricmp(at_rva<char>(module, entry->Name), dll) != 0) continue;
        const auto* names = at_rva<IMAGE_THUNK_DATA>(module, entry->OriginalFirstThunk);
        auto* slots =
            const_cast<IMAGE_THUNK_DATA*>(at_rva<IMAGE_THUNK_DATA>(module, entry->FirstThunk));
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* by_name =
                at_rva<IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(names->u1.AddressOfData));
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

}  // namespace zivirozo::testing
