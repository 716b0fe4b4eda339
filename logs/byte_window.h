// A window of a ByteSource's bytes that the readers look through: it holds
// what they look at now, reads ahead in large blocks, and slides forward, so
// that a reader's memory is one block and its largest record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "logs/base/little_endian.h"
#include "zivirozo/logs/byte_source.h"

namespace zivirozo::logs {

class ByteWindow {
  public:
    explicit ByteWindow(ByteSource& source, std::size_t block = std::size_t{1} << 20)
        : source_(source), block_(block), next_block_(std::min<std::size_t>(block, 0x10000)) {}

    // The bytes from `offset` on, `count` of them or fewer where the input
    // ends. Bytes before the previous call's offset are let go: a stream
    // cannot return to them, and gives nothing for an offset before them.
    std::span<const std::uint8_t> at(std::uint64_t offset, std::size_t count) {
        // Most looks fall within what is held: no call for those.
        if (offset >= start_ && offset - start_ <= held_ && count <= held_ - (offset - start_))
            return {buffer_.data() + (offset - start_), count};
        return fetch(offset, count);
    }

    // The input's end, once a read has reached it (or known from the start).
    std::optional<std::uint64_t> end() const { return end_; }
    // Why a read fell short before the end of the input; empty otherwise.
    const std::string& error() const { return source_.error(); }
    bool seekable() const { return source_.seekable(); }

  private:
    std::span<const std::uint8_t> fetch(std::uint64_t offset, std::size_t count);

    ByteSource& source_;
    std::size_t block_;
    std::size_t next_block_;
    // The room, which only grows (a byte zeroed once, not at every block
    // read), and the bytes of it held.
    Bytes buffer_;
    std::size_t held_ = 0;
    std::uint64_t start_ = 0;  // the offset of buffer_[0]
    std::optional<std::uint64_t> end_;
};

}  // namespace zivirozo::logs
