/*
 * Loads libarchive at run time and fills a table of function pointers from it. A static in
 * archive_calls runs load() once, which walks kBindings, looks up each name and has the row's bind
 * store the address in its member of ArchiveCalls. The table is given out only if no step failed;
 * otherwise the caller gets the stored reason.
 */
#include "logs/bundle/archive_library.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace zivirozo::logs {
namespace {

// One call found by name: where its address goes.
struct Binding {
    const char* name;
    void (*bind)(ArchiveCalls& calls, void* address);
};

// dlsym answers with an object pointer; POSIX has it hold a function's address.
template <auto Member>
void bind(ArchiveCalls& calls, void* address) {
    // The address is copied byte for byte, so both pointer kinds must have the same size.
    static_assert(sizeof(calls.*Member) == sizeof address);
    std::memcpy(&(calls.*Member), &address, sizeof address);
}

// Each name must stand beside the member declared from the same function: the address is stored
// untyped, so the compiler cannot notice a mismatch.
constexpr Binding kBindings[] = {
    {"archive_read_new", bind<&ArchiveCalls::read_new>},
    {"archive_read_free", bind<&ArchiveCalls::read_free>},
    {"archive_read_support_filter_gzip", bind<&ArchiveCalls::support_filter_gzip>},
    {"archive_read_support_format_tar", bind<&ArchiveCalls::support_format_tar>},
    {"archive_read_support_format_zip", bind<&ArchiveCalls::support_format_zip>},
    {"archive_read_support_format_raw", bind<&ArchiveCalls::support_format_raw>},
    {"archive_read_open", bind<&ArchiveCalls::read_open>},
    {"archive_read_next_header", bind<&ArchiveCalls::read_next_header>},
    {"archive_read_data", bind<&ArchiveCalls::read_data>},
    {"archive_format", bind<&ArchiveCalls::format>},
    {"archive_error_string", bind<&ArchiveCalls::error_string>},
    {"archive_set_error", bind<&ArchiveCalls::set_error>},
    {"archive_entry_filetype", bind<&ArchiveCalls::entry_filetype>},
    {"archive_entry_pathname", bind<&ArchiveCalls::entry_pathname>},
};

// The outcome of loading, kept for the process: the library is never closed.
struct Loaded {
    ArchiveCalls calls{};
    std::string missing;  // empty once every call is found
};

Loaded load() {
    Loaded loaded;
    const std::string name(kArchiveLibraryName);
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = dlerror();
        loaded.missing = name + ", which opens bundles, cannot be loaded (" +
                         (error ? error : "no reason given") +
                         "): install Debian's libarchive13, or unpack the bundle and give its logs";
        return loaded;
    }
    for (const Binding& row : kBindings) {
        void* address = dlsym(library, row.name);
        if (!address) {
            // Addresses bound by earlier rows are void once the library is closed; `missing` being
            // set keeps archive_calls from giving them out.
            dlclose(library);
            loaded.missing = name + " lacks " + row.name +
                             ", which opening bundles needs; unpack the bundle and give its logs";
            return loaded;
        }
        row.bind(loaded.calls, address);
    }
    return loaded;
}

}  // namespace

const ArchiveCalls* archive_calls(std::string_view& why) {
    // A failure is kept like a success: later calls return the same reason without trying again.
    // `why` views this static's string, so it stays valid after the call.
    static const Loaded loaded = load();
    why = loaded.missing;
    return loaded.missing.empty() ? &loaded.calls : nullptr;
}

}  // namespace zivirozo::logs
