// A message-mode named pipe: every WriteFile on the writing end arrives at
// the reading end as one message, so the reader sees each piece's exact
// boundaries.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace zivirozo::testing {

class MessagePipe {
  public:
    MessagePipe();
    ~MessagePipe();
    MessagePipe(const MessagePipe&) = delete;
    MessagePipe& operator=(const MessagePipe&) = delete;

    bool open() const { return reader_ != INVALID_HANDLE_VALUE && writer_ != INVALID_HANDLE_VALUE; }
    HANDLE writer() const { return writer_; }

    // Writes the end marker after what has been written so far, then reads
    // every message before it; nothing when a read fails.
    std::optional<std::vector<std::string>> drain();

    // Shuts the reading end: later writes are refused by the system.
    void close_reader();

  private:
    HANDLE reader_ = INVALID_HANDLE_VALUE;
    HANDLE writer_ = INVALID_HANDLE_VALUE;
    std::vector<char> buffer_ = std::vector<char>(1 << 16);
};

}  // namespace zivirozo::testing
