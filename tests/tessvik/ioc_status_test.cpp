// IOC status names, seen through the IOC error event (0xF001), whose status
// line the name completes.
#include <gtest/gtest.h>

#include "tessvik/tessvik_pieces.h"

namespace zivirozo::testing {
namespace {

// The name piece and the line end piece after the status.
Pieces status_pieces(std::uint16_t status) {
    const Pieces pieces = tessvik_pieces(0xF0010000u | status);
    return pieces.size() < 4 ? pieces : Pieces(pieces.begin() + 2, pieces.begin() + 4);
}

TEST(IocStatusTest, NamesAndFallback) {
    struct Row {
        std::uint16_t status;
        const char* name;
    };
    const Row rows[] = {
        {0x0001, "Invalid Function"},
        {0x0008, "Invalid State"},
        {0x0025, "Can't Commit Config"},
        {0x0043, "SCSI Device Not There"},
        {0x004C, "Externally Terminated"},
        {0x0060, "Target Priority I/O"},
        {0x006B, "Target Data Not Sent"},
        {0x0082, "Lan Transmit Error"},
        {0x0087, "LAN Canceled"},
        // Zero, the gap among the general statuses, the neighbours of each run.
        {0x0000, "Unknown IOC Status"},
        {0x0005, "Unknown IOC Status"},
        {0x0009, "Unknown IOC Status"},
        {0x001F, "Unknown IOC Status"},
        {0x0026, "Unknown IOC Status"},
        {0x004D, "Unknown IOC Status"},
        {0x005F, "Unknown IOC Status"},
        {0x006C, "Unknown IOC Status"},
        {0x007F, "Unknown IOC Status"},
        {0x0088, "Unknown IOC Status"},
        // A set top bit is part of the status, not a flag to strip.
        {0x8043, "Unknown IOC Status"},
        {0xFFFF, "Unknown IOC Status"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(status_pieces(row.status), (Pieces{row.name, "\r\n"}))
            << "status 0x" << std::hex << row.status;
}

TEST(IocStatusTest, FortySixStatusesHaveNames) {
    int named = 0;
    for (std::uint32_t status = 0; status <= 0xFFFF; ++status)
        if (status_pieces(static_cast<std::uint16_t>(status)).front() != "Unknown IOC Status")
            ++named;
    EXPECT_EQ(named, 46);
}

}  // namespace
}  // namespace zivirozo::testing
