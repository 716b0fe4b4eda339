// MPI function names, seen through the log info request (0xF011), whose
// event parameter is the function code.
#include <gtest/gtest.h>

#include "tessvik/tessvik_pieces.h"

namespace zivirozo::testing {
namespace {

// The prefix and name pieces of the function line, the last two pieces.
Pieces function_pieces(std::uint16_t function) {
    const Pieces pieces = tessvik_pieces(0xF0110000u | function, 0x20000001);
    return pieces.size() < 2 ? pieces : Pieces(pieces.end() - 2, pieces.end());
}

TEST(MpiFunctionTest, NamesAndFallback) {
    struct Row {
        std::uint16_t function;
        Pieces expected;
    };
    const Row rows[] = {
        {0x0000, {"      MPI Function: 0000, ", "MPI_FUNC_IO_REQ\r\n"}},
        {0x0009, {"      MPI Function: 0009, ", "MPI_FUNC_FW_DOWNLOAD\r\n"}},
        {0x0012, {"      MPI Function: 0012, ", "MPI_FUNC_FW_UPLOAD\r\n"}},
        {0x0018, {"      MPI Function: 0018, ", "MPI_FUNC_SCSI_ENCLOSURE_PROCESSOR\r\n"}},
        {0x0020, {"      MPI Function: 0020, ", "MPI_FUNC_LAN_SEND\r\n"}},
        {0x0022, {"      MPI Function: 0022, ", "MPI_FUNC_LAN_RESET\r\n"}},
        {0x0080, {"      MPI Function: 0080, ", "MPI_FUNC_FORCE_INT\r\n"}},
        {0x0019, {"      MPI Function: 0019, ", "Unknown function.\r\n"}},
        {0x001F, {"      MPI Function: 001F, ", "Unknown function.\r\n"}},
        {0x0023, {"      MPI Function: 0023, ", "Unknown function.\r\n"}},
        {0x007F, {"      MPI Function: 007F, ", "Unknown function.\r\n"}},
        {0x0081, {"      MPI Function: 0081, ", "Unknown function.\r\n"}},
        // The whole 16 bits are the key.
        {0x8000, {"      MPI Function: 8000, ", "Unknown function.\r\n"}},
        {0x0100, {"      MPI Function: 0100, ", "Unknown function.\r\n"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(function_pieces(row.function), row.expected)
            << "function 0x" << std::hex << row.function;
}

TEST(MpiFunctionTest, TwentyNineFunctionsHaveNames) {
    int named = 0;
    for (std::uint32_t function = 0; function <= 0xFFFF; ++function)
        if (function_pieces(static_cast<std::uint16_t>(function)).back() != "Unknown function.\r\n")
            ++named;
    EXPECT_EQ(named, 29);
}

}  // namespace
}  // namespace zivirozo::testing
