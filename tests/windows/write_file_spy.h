// Watches the DLL's own WriteFile calls: installed in the DLL's import slot
// for KERNEL32.dll!WriteFile, it records each call (bytes, length, whether an
// OVERLAPPED was passed, the result) and passes it on to the real WriteFile.
// Calls chosen in advance are passed on with a handle that refuses writes
// instead of the caller's, so the system itself refuses them.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

namespace zivirozo::testing {

struct WriteCall {
    std::string bytes;
    bool overlapped = false;
    bool succeeded = false;
};

class WriteFileSpy {
  public:
    explicit WriteFileSpy(HMODULE module);
    ~WriteFileSpy();
    WriteFileSpy(const WriteFileSpy&) = delete;
    WriteFileSpy& operator=(const WriteFileSpy&) = delete;

    bool installed() const { return slot_ != nullptr; }

    // From now on, the calls numbered in `calls` (0 is the next one) go to
    // `refusing`; the record of calls starts afresh.
    void start(std::set<std::size_t> calls = {}, HANDLE refusing = nullptr);
    const std::vector<WriteCall>& calls() const { return calls_; }

  private:
    static BOOL WINAPI write_file(HANDLE file, LPCVOID buffer, DWORD length, LPDWORD written,
                                  LPOVERLAPPED overlapped);

    void** slot_ = nullptr;
    void* original_ = nullptr;
    std::set<std::size_t> refused_;
    HANDLE refusing_ = nullptr;
    std::vector<WriteCall> calls_;
};

}  // namespace zivirozo::testing
