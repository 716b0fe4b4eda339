// Little-endian fields in byte buffers, as every event log structure stores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "zivirozo/logs/event.h"

namespace zivirozo::logs {

// Overwrites bytes already in `out`, lowest first: at + sizeof(T) must not exceed its size, which
// append_le ensures by resizing first.
template <typename T>
void put_le(Bytes& out, std::size_t at, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[at + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
}

template <typename T>
void append_le(Bytes& out, T value) {
    const std::size_t at = out.size();
    out.resize(at + sizeof(T));
    put_le(out, at, value);
}

// The caller makes sure that at + sizeof(T) stays within `in`. The bytes 34 12 read as 16 bits
// give 0x1234.
template <typename T>
T get_le(std::span<const std::uint8_t> in, std::size_t at) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= std::uint64_t{in[at + i]} << (8 * i);
    return static_cast<T>(value);
}

inline void append_bytes(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// A size of 10 padded to 4 gains two zeros, a multiple of 4 none; `alignment` must not be 0.
inline void pad_to(Bytes& out, std::size_t alignment) {
    while (out.size() % alignment != 0) out.push_back(0);
}

}  // namespace zivirozo::logs
