// Byte sources that hold a reader to what a source promises, for the tests
// and the fuzz targets: a stream read forward only, of unknown size, and
// bytes that may be read only inside bounds the caller sets. A read that
// breaks the promise stops the program with what it read and where, so that
// a test fails by its name and a fuzz target keeps its input.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "zivirozo/logs/byte_source.h"

namespace zivirozo::logs::testing {

[[noreturn]] inline void source_fault(const char* what, std::uint64_t offset, std::uint64_t end,
                                      std::uint64_t from, std::uint64_t to) {
    std::fprintf(stderr, "%s: read [%llu, %llu), allowed [%llu, %llu)\n", what,
                 static_cast<unsigned long long>(offset), static_cast<unsigned long long>(end),
                 static_cast<unsigned long long>(from), static_cast<unsigned long long>(to));
    std::abort();
}

// Bytes in memory read as standard input or a pipe is read.
class ForwardOnlySource final : public ByteSource {
  public:
    explicit ForwardOnlySource(std::span<const std::uint8_t> bytes) : memory_(bytes) {}
    std::optional<std::uint64_t> size() const override { return std::nullopt; }
    bool seekable() const override { return false; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (offset < next_)
            source_fault("a reader went back on a stream", offset, offset + out.size(), next_,
                         UINT64_MAX);
        const std::size_t got = memory_.read_at(offset, out);
        next_ = offset + got;
        return got;
    }
    const std::string& error() const override { return memory_.error(); }

  private:
    MemorySource memory_;
    std::uint64_t next_ = 0;
};

// Bytes in memory that may be read only inside the bounds set last: the
// input's first `head` bytes, and [start, end).
class BoundedSource final : public ByteSource {
  public:
    explicit BoundedSource(std::span<const std::uint8_t> bytes)
        : memory_(bytes), size_(bytes.size()) {}
    void bound(std::uint64_t start, std::uint64_t end, std::uint64_t head = 0) {
        start_ = start;
        end_ = std::min(end, size_);
        head_ = head;
    }
    std::optional<std::uint64_t> size() const override { return size_; }
    bool seekable() const override { return true; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        const std::uint64_t end = std::min<std::uint64_t>(offset + out.size(), size_);
        if ((offset < start_ || end > end_) && end > head_)
            source_fault("a read outside its bounds (and the head)", offset, end, start_, end_);
        return memory_.read_at(offset, out);
    }
    const std::string& error() const override { return memory_.error(); }

  private:
    MemorySource memory_;
    std::uint64_t size_;
    std::uint64_t start_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t head_ = 0;
};

// Memory that tells how far into it reading went, after its reader is gone.
class WatchedSource final : public ByteSource {
  public:
    WatchedSource(const Bytes& bytes, std::shared_ptr<std::atomic<std::uint64_t>> furthest)
        : memory_(bytes), furthest_(std::move(furthest)) {}
    std::optional<std::uint64_t> size() const override { return memory_.size(); }
    bool seekable() const override { return true; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        const std::size_t got = memory_.read_at(offset, out);
        if (offset + got > *furthest_) *furthest_ = offset + got;
        return got;
    }
    const std::string& error() const override { return memory_.error(); }

  private:
    MemorySource memory_;
    std::shared_ptr<std::atomic<std::uint64_t>> furthest_;
};

}  // namespace zivirozo::logs::testing
