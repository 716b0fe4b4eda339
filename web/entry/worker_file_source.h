// The file the page handed the worker, read at any offset through the
// worker's script (decode_worker.js), which reads it the fastest way the
// browser offers: a stream into one reused buffer where the module may wait
// for it, slices read synchronously elsewhere. The module never holds more
// of the file than the reader asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "zivirozo/logs/byte_source.h"

namespace zivirozo::web {

class WorkerFileSource final : public logs::ByteSource {
  public:
    explicit WorkerFileSource(std::uint64_t size) : size_(size) {}

    std::optional<std::uint64_t> size() const override { return size_; }
    bool seekable() const override { return true; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override;
    const std::string& error() const override { return error_; }

  private:
    std::uint64_t size_;
    std::string error_;
};

}  // namespace zivirozo::web
