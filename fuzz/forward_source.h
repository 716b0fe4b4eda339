// Bytes in memory read as a stream is read: forward only, size unknown, so
// that the fuzz targets reach the readers' stream paths too.
#pragma once

#include <cstdlib>

#include "zivirozo/logs/byte_source.h"

namespace zivirozo::fuzzing {

class ForwardSource final : public logs::ByteSource {
  public:
    explicit ForwardSource(std::span<const std::uint8_t> bytes) : memory_(bytes) {}
    std::optional<std::uint64_t> size() const override { return std::nullopt; }
    bool seekable() const override { return false; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (offset < next_) std::abort();  // a reader went back on a stream
        const std::size_t got = memory_.read_at(offset, out);
        next_ = offset + got;
        return got;
    }
    const std::string& error() const override { return memory_.error(); }

  private:
    logs::MemorySource memory_;
    std::uint64_t next_ = 0;
};

}  // namespace zivirozo::fuzzing
