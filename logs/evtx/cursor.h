// Bounds-checked reading of little-endian fields inside one chunk. Offsets
// are chunk-relative, as the names, templates and values of binary XML are.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

namespace zivirozo::logs::evtx {

// A structure that breaks the format or points outside its bytes; caught
// where a record is read and reported with the record's place.
class Malformed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The fields of every record pass through here: on a little-endian host a
// field of 2, 4 or 8 bytes is one load (the size is a constant where this is
// inlined, and the other cases fold away).
inline std::uint64_t load_le(const std::uint8_t* at, std::size_t size) {
    if constexpr (std::endian::native == std::endian::little) {
        if (size == 2) {
            std::uint16_t value;
            std::memcpy(&value, at, 2);
            return value;
        }
        if (size == 4) {
            std::uint32_t value;
            std::memcpy(&value, at, 4);
            return value;
        }
        if (size == 8) {
            std::uint64_t value;
            std::memcpy(&value, at, 8);
            return value;
        }
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{at[i]} << (8 * i);
    return value;
}

class Cursor {
  public:
    // Reads `chunk` from `at` up to `end` (both chunk offsets).
    Cursor(std::span<const std::uint8_t> chunk, std::size_t at, std::size_t end)
        : chunk_(chunk), at_(at), end_(end < chunk.size() ? end : chunk.size()) {
        if (at_ > end_) throw Malformed("a structure starts past the end of its bytes");
    }

    std::size_t at() const { return at_; }
    std::size_t end() const { return end_; }
    std::size_t left() const { return end_ - at_; }
    bool done() const { return at_ == end_; }

    void seek(std::size_t at) {
        if (at > end_) throw Malformed("a structure runs past the end of its bytes");
        at_ = at;
    }
    void skip(std::size_t count) {
        need(count);
        at_ += count;
    }
    std::uint8_t peek() const {
        need(1);
        return chunk_[at_];
    }
    std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
    std::uint64_t u64() { return take(8); }
    std::span<const std::uint8_t> bytes(std::size_t count) {
        need(count);
        const auto out = chunk_.subspan(at_, count);
        at_ += count;
        return out;
    }

  private:
    void need(std::size_t count) const {
        if (count > end_ - at_) throw Malformed("a structure runs past the end of its bytes");
    }
    std::uint64_t take(std::size_t size) {
        need(size);
        const std::uint64_t value = load_le(chunk_.data() + at_, size);
        at_ += size;
        return value;
    }

    std::span<const std::uint8_t> chunk_;
    std::size_t at_;
    std::size_t end_;
};

}  // namespace zivirozo::logs::evtx
