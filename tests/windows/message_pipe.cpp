#include "message_pipe.h"

#include <cstdio>
#include <string_view>

namespace zivirozo::testing {
namespace {

// No decoded piece contains a NUL, so this message cannot be one.
constexpr std::string_view kEndMarker{"\0zivirozo-end\0", 14};

// Room for the whole text of any record between two drains.
constexpr DWORD kPipeBuffer = 1 << 20;

}  // namespace

MessagePipe::MessagePipe() {
    static LONG serial = 0;
    char name[96];
    std::snprintf(name, sizeof name, "\\\\.\\pipe\\zivirozo-%lu-%ld", GetCurrentProcessId(),
                  InterlockedIncrement(&serial));
    reader_ = CreateNamedPipeA(name, PIPE_ACCESS_INBOUND,
                               PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                               kPipeBuffer, kPipeBuffer, 0, nullptr);
    if (reader_ == INVALID_HANDLE_VALUE) return;
    writer_ = CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

MessagePipe::~MessagePipe() {
    close_reader();
    if (writer_ != INVALID_HANDLE_VALUE) CloseHandle(writer_);
}

void MessagePipe::close_reader() {
    if (reader_ != INVALID_HANDLE_VALUE) CloseHandle(reader_);
    reader_ = INVALID_HANDLE_VALUE;
}

std::optional<std::vector<std::string>> MessagePipe::drain() {
    DWORD written = 0;
    if (!WriteFile(writer_, kEndMarker.data(), static_cast<DWORD>(kEndMarker.size()), &written,
                   nullptr))
        return std::nullopt;
    std::vector<std::string> messages;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(reader_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &read, nullptr))
            return std::nullopt;
        const std::string_view message(buffer_.data(), read);
        if (message == kEndMarker) return messages;
        messages.emplace_back(message);
    }
}

}  // namespace zivirozo::testing
