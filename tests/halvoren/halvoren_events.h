// Decodes single events of the ISP-based family, without an adapter header,
// so a test sees exactly the event's own pieces.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/decoded_pieces.h"

namespace zivirozo::testing {

using Pieces = std::vector<std::string>;

// One row of a case table: an event and every piece it must produce.
struct HalvorenCase {
    const char* name;
    ErrorLogPacket packet;
    Pieces expected;
};

inline void PrintTo(const HalvorenCase& c, std::ostream* os) {
    *os << c.name;
}

inline std::string case_name(const ::testing::TestParamInfo<HalvorenCase>& info) {
    return info.param.name;
}

Pieces halvoren_pieces(const ErrorLogPacket& packet);

// How many values of first..last give, as piece `index` of their event,
// something other than `fallback`: the number of rows a table holds in that range.
std::uint32_t count_named(std::uint32_t first, std::uint32_t last, std::size_t index,
                          std::string_view fallback,
                          const std::function<ErrorLogPacket(std::uint32_t)>& packet_for);

}  // namespace zivirozo::testing
