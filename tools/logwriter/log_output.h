// Where a log writer's bytes go: appended in order, and the file header
// written over the file's first bytes once the writer knows it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "zivirozo/logs/event.h"

namespace zivirozo::logs {

class LogOutput {
  public:
    virtual ~LogOutput() = default;
    virtual void append(std::span<const std::uint8_t> bytes) = 0;
    // Writes `header` over the start of what was appended.
    virtual void write_header(std::span<const std::uint8_t> header) = 0;
};

// A log made in memory.
class BytesOutput final : public LogOutput {
  public:
    explicit BytesOutput(Bytes& out) : out_(out) {}

    void append(std::span<const std::uint8_t> bytes) override {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
    }
    void write_header(std::span<const std::uint8_t> header) override {
        std::copy_n(header.begin(), std::min(header.size(), out_.size()), out_.begin());
    }

  private:
    Bytes& out_;
};

}  // namespace zivirozo::logs
