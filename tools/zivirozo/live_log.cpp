#include "live_log.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/input.h"
#endif

namespace zivirozo::cli {

#if defined(_WIN32)
namespace {

std::string system_message(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message;
}

struct EventLogCloser {
    void operator()(HANDLE log) const { CloseEventLog(log); }
};

}  // namespace

bool can_read_live_log() {
    return true;
}

bool read_live_log(const std::string& name, logs::RecordSink& sink) {
    const std::unique_ptr<void, EventLogCloser> log(OpenEventLogA(nullptr, name.c_str()));
    if (!log) {
        sink.unreadable(logs::ProblemKind::kCannotOpen, {},
                        "OpenEventLogA: " + system_message(GetLastError()));
        return false;
    }
    // Big enough for most batches of records; grown when one record is bigger.
    std::vector<std::uint8_t> buffer(64 * 1024);
    while (!sink.stopped()) {
        DWORD read = 0;
        DWORD needed = 0;
        if (ReadEventLogA(log.get(), EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0,
                          buffer.data(), static_cast<DWORD>(buffer.size()), &read, &needed) == 0) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF) return true;
            if (error == ERROR_INSUFFICIENT_BUFFER && needed > buffer.size()) {
                buffer.resize(needed);
                continue;
            }
            sink.unreadable(logs::ProblemKind::kReadError, {},
                            "ReadEventLogA: " + system_message(error));
            return true;
        }
        logs::MemorySource batch(std::span<const std::uint8_t>(buffer.data(), read));
        logs::read_log(logs::LogFormat::kAnsiRecords, batch, sink);
    }
    return true;
}

#else

bool can_read_live_log() {
    return false;
}

bool read_live_log(const std::string&, logs::RecordSink& sink) {
    sink.unreadable(logs::ProblemKind::kUnsupported, {},
                    "the live event log: this build reads the Windows event log on Windows only");
    return false;
}

#endif

}  // namespace zivirozo::cli
