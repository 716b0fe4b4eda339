// The bytes a partial summary travels between machines as: little-endian
// numbers and length-prefixed strings, read back with every length checked.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "zivirozo/logs/event.h"
#include "zivirozo/logs/problem.h"

namespace zivirozo::logs::wire {

// A problem on the wire is its kind, member, part and mask of numbers, and
// what (its input is the name it travels with): a byte, a text, two bytes
// and a text at least.
constexpr std::size_t kLeastProblemBytes = 1 + 8 + 2 + 8;

class Writer {
  public:
    void u8(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
    void u32(std::uint32_t value) { little_endian(value, 4); }
    void u64(std::uint64_t value) { little_endian(value, 8); }
    void i64(std::int64_t value) { u64(static_cast<std::uint64_t>(value)); }
    void text(std::string_view value) {
        u64(value.size());
        bytes_.append(value);
    }
    void optional_text(const std::optional<std::string>& value) {
        u8(value ? 1 : 0);
        if (value) text(*value);
    }
    void event(const LogEvent& event);
    void problem(const Problem& problem);
    std::string& bytes() { return bytes_; }

  private:
    void little_endian(std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) u8(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    std::string bytes_;
};

class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)[0]); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(little_endian(4)); }
    std::uint64_t u64() { return little_endian(8); }
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    bool flag() { return u8() != 0; }
    std::string text() { return std::string(take(count(1))); }
    std::optional<std::string> optional_text() {
        if (!flag()) return std::nullopt;
        return text();
    }
    // A count of items of at least `item_size` bytes each, checked against
    // the bytes left so that no count can ask for more memory than they hold.
    std::size_t count(std::size_t item_size) {
        const std::uint64_t value = u64();
        if (item_size > 0 && value > (bytes_.size() - at_) / item_size)
            fail("a count runs past the end");
        return static_cast<std::size_t>(value);
    }
    LogEvent event();
    Problem problem();
    bool at_end() const { return at_ == bytes_.size(); }
    [[noreturn]] void fail(const std::string& what) const {
        throw std::invalid_argument("not a partial summary: " + what + " (at byte " +
                                    std::to_string(at_) + ")");
    }

  private:
    std::string_view take(std::size_t size) {
        if (size > bytes_.size() - at_) fail("it ends early");
        const std::string_view taken = bytes_.substr(at_, size);
        at_ += size;
        return taken;
    }
    std::uint64_t little_endian(std::size_t size) {
        const std::string_view taken = take(size);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= std::uint64_t{static_cast<std::uint8_t>(taken[i])} << (8 * i);
        return value;
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace zivirozo::logs::wire
