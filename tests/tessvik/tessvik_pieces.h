// Decodes Tessvik records without an adapter name, so the pieces are the
// event's own, and runs tables of (packet, expected pieces) cases.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/decoded_pieces.h"
#include "support/piece_case.h"

namespace zivirozo::testing {

inline Pieces tessvik_pieces(const ErrorLogPacket& packet) {
    EventLogRecord record;
    record.source = "Tessvik";
    record.strings.clear();
    record.data = packet.bytes();
    const Decoded out = decode(record.bytes());
    EXPECT_EQ(out.result, 1);
    return out.pieces;
}

inline Pieces tessvik_pieces(std::uint32_t event_word, std::uint32_t unique_value = 0) {
    return tessvik_pieces({.event_word = event_word, .unique_value = unique_value});
}

// The pieces from `first` on; empty when there are fewer.
inline Pieces pieces_from(const Pieces& pieces, std::size_t first) {
    if (first >= pieces.size()) return {};
    return Pieces(pieces.begin() + static_cast<std::ptrdiff_t>(first), pieces.end());
}

}  // namespace zivirozo::testing
