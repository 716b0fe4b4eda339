#include "halvoren/halvoren_events.h"

#include <gtest/gtest.h>

namespace zivirozo::testing {

Pieces halvoren_pieces(const ErrorLogPacket& packet) {
    EventLogRecord record;
    record.strings.clear();
    record.data = packet.bytes();
    const Decoded out = decode(record.bytes());
    EXPECT_EQ(out.result, 1);
    return out.pieces;
}

std::uint32_t count_named(std::uint32_t first, std::uint32_t last, std::size_t index,
                          std::string_view fallback,
                          const std::function<ErrorLogPacket(std::uint32_t)>& packet_for) {
    std::uint32_t named = 0;
    for (std::uint32_t value = first; value <= last; ++value) {
        const Pieces pieces = halvoren_pieces(packet_for(value));
        if (pieces.size() <= index) {
            ADD_FAILURE() << "only " << pieces.size() << " pieces for 0x" << std::hex << value;
            return named;
        }
        if (pieces[index] != fallback) ++named;
    }
    return named;
}

}  // namespace zivirozo::testing
