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
#include "support/piece_case.h"

namespace zivirozo::testing {

Pieces halvoren_pieces(const ErrorLogPacket& packet);

// How many values of first..last give, as piece `index` of their event,
// something other than `fallback`: the number of rows a table holds in that range.
std::uint32_t count_named(std::uint32_t first, std::uint32_t last, std::size_t index,
                          std::string_view fallback,
                          const std::function<ErrorLogPacket(std::uint32_t)>& packet_for);

}  // namespace zivirozo::testing
