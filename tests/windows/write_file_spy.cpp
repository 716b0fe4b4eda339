#include "write_file_spy.h"

#include "loaded_library.h"

namespace zivirozo::testing {
namespace {

using WriteFileFn = decltype(&WriteFile);

// The one spy in place; the host checks run one at a time.
WriteFileSpy* active_spy = nullptr;

bool store_slot(void** slot, void* value) {
    DWORD previous = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &previous)) return false;
    *slot = value;
    VirtualProtect(slot, sizeof *slot, previous, &previous);
    return true;
}

}  // namespace

WriteFileSpy::WriteFileSpy(HMODULE module) {
    void** slot = find_import_slot(module, "KERNEL32.dll", "WriteFile");
    if (slot == nullptr || active_spy != nullptr) return;
    original_ = *slot;
    if (!store_slot(slot, reinterpret_cast<void*>(&WriteFileSpy::write_file))) return;
    slot_ = slot;
    active_spy = this;
}

WriteFileSpy::~WriteFileSpy() {
    if (slot_ == nullptr) return;
    store_slot(slot_, original_);
    active_spy = nullptr;
}

void WriteFileSpy::start(std::set<std::size_t> calls, HANDLE refusing) {
    refused_ = std::move(calls);
    refusing_ = refusing;
    calls_.clear();
}

BOOL WINAPI WriteFileSpy::write_file(HANDLE file, LPCVOID buffer, DWORD length, LPDWORD written,
                                     LPOVERLAPPED overlapped) {
    WriteFileSpy& spy = *active_spy;
    WriteCall call;
    call.bytes.assign(static_cast<const char*>(buffer), length);
    call.overlapped = overlapped != nullptr;
    if (spy.refused_.count(spy.calls_.size()) != 0) file = spy.refusing_;
    const BOOL ok =
        reinterpret_cast<WriteFileFn>(spy.original_)(file, buffer, length, written, overlapped);
    call.succeeded = ok != FALSE;
    spy.calls_.push_back(std::move(call));
    return ok;
}

}  // namespace zivirozo::testing
