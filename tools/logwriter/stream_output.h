// A log written to a seekable stream (a file, a string stream). The stream
// keeps its own error state for the caller to check.
#pragma once

#include <ostream>

#include "logwriter/log_output.h"

namespace zivirozo::logs {

class StreamOutput final : public LogOutput {
  public:
    explicit StreamOutput(std::ostream& out) : out_(out) {}

    void append(std::span<const std::uint8_t> bytes) override { write(bytes); }
    void write_header(std::span<const std::uint8_t> header) override {
        const auto end = out_.tellp();
        out_.seekp(0);
        write(header);
        out_.seekp(end);
        out_.flush();
    }

  private:
    void write(std::span<const std::uint8_t> bytes) {
        out_.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    std::ostream& out_;
};

}  // namespace zivirozo::logs
