// Decodes Tessvik records without an adapter name, so the pieces are the
// event's own, and runs tables of (packet, expected pieces) cases.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/decoded_pieces.h"

namespace zivirozo::testing {

using Pieces = std::vector<std::string>;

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

struct PieceCase {
    const char* name;
    ErrorLogPacket packet;
    Pieces expected;
};

inline void PrintTo(const PieceCase& c, std::ostream* os) {
    *os << c.name;
}

inline std::string case_name(const ::testing::TestParamInfo<PieceCase>& info) {
    return info.param.name;
}

}  // namespace zivirozo::testing
