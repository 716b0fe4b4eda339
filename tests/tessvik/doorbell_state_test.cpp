// The doorbell register and IOC fault codes, seen through the unknown
// function code event (0xF013), which shows the doorbell after its two lines.
#include <gtest/gtest.h>

#include "tessvik/tessvik_pieces.h"

namespace zivirozo::testing {
namespace {

Pieces doorbell_pieces(std::uint32_t doorbell) {
    return pieces_from(tessvik_pieces(0xF0130000, doorbell), 2);
}

std::string register_piece(const char* digits) {
    return std::string("      Doorbell Register: ") + digits + "\r\n        IOC State: ";
}

struct DoorbellCase {
    std::uint32_t doorbell;
    Pieces expected;
};

TEST(DoorbellStateTest, LinesInOrder) {
    const DoorbellCase cases[] = {
        {0x00000000,
         {register_piece("00000000"), "Reset\r\n", "        Initialized by: ", "Nobody\r\n"}},
        {0x00000005,
         {register_piece("00000005"), "Reset\r\n", "        Initialized by: ", "Nobody\r\n"}},
        // Register, state, fault code, doorbell used, initializer.
        {0x4C001711,
         {register_piece("4C001711"), "Fault\r\n",
          "        Fault Code: ", "FLASH was busy when accessed", "\r\n",
          "        Doorbell Used\r\n", "        Initialized by: ", "Host Driver\r\n"}},
        // Outside the fault state the low 16 bits are not a fault code.
        {0x20001711,
         {register_piece("20001711"), "Operational\r\n", "        Initialized by: ", "Nobody\r\n"}},
        {0x1900ABCD,
         {register_piece("1900ABCD"), "Ready (not inited)\r\n", "        Doorbell Used\r\n",
          "        Initialized by: ", "System BIOS\r\n"}},
        // State values without a meaning of their own read as reset.
        {0x32000000,
         {register_piece("32000000"), "Reset\r\n", "        Initialized by: ", "ROM BIOS\r\n"}},
        {0xF3000000,
         {register_piece("F3000000"), "Reset\r\n", "        Initialized by: ", "PCI Peer\r\n"}},
        {0xC5001711,
         {register_piece("C5001711"), "Reset\r\n",
          "        Initialized by: ", "Manufacturing\r\n"}},
        // Unknown fault code, unassigned initializer.
        {0x4F00FFFF,
         {register_piece("4F00FFFF"), "Fault\r\n", "        Fault Code: ", "Unknown", "\r\n",
          "        Doorbell Used\r\n", "        Initialized by: ", "Unknown\r\n"}},
        {0x46000000,
         {register_piece("46000000"), "Fault\r\n", "        Fault Code: ", "Unknown", "\r\n",
          "        Initialized by: ", "Unknown\r\n"}},
        // Bits 23..16 show only in the register image.
        {0x40FF1114,
         {register_piece("40FF1114"), "Fault\r\n",
          "        Fault Code: ", "SRAM memory space has been exhausted", "\r\n",
          "        Initialized by: ", "Nobody\r\n"}},
    };
    for (const DoorbellCase& c : cases)
        EXPECT_EQ(doorbell_pieces(c.doorbell), c.expected)
            << "doorbell 0x" << std::hex << c.doorbell;
}

// The fault text for `code`, read from a doorbell in the fault state.
std::string fault_text(std::uint16_t code) {
    const Pieces pieces = doorbell_pieces(0x40000000u | code);
    return pieces.size() > 3 ? pieces[3] : std::string();
}

TEST(FaultCodeTest, TextsAndFallback) {
    struct Row {
        std::uint16_t code;
        const char* text;
    };
    const Row rows[] = {
        {0x1114, "SRAM memory space has been exhausted"},
        {0x1136, "Insufficient physical memory for the requested firmware configuration"},
        {0x1315, "A doorbell request was issued during a reply by the previous doorbell request"},
        {0x2612, "CtxMgr error"},
        {0x3312, "Missing MPI Context during LUN Discovery"},
        {0x8118, "PCI Bus Fault durnig data receive"},
        // Two pairs share a text; both members are entries of their own.
        {0x1115, "Internal procedure call failure"},
        {0x1117, "Internal procedure call failure"},
        {0x1634, "Unsupported Link topology"},
        {0x1672, "Unsupported Link topology"},
        {0x1116, "Unknown"},
        {0x1673, "Unknown"},
        {0x0000, "Unknown"},
        {0x8119, "Unknown"},
        {0xFFFF, "Unknown"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(fault_text(row.code), row.text) << "fault code 0x" << std::hex << row.code;
}

TEST(FaultCodeTest, SeventyFiveCodesHaveTexts) {
    int known = 0;
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code)
        if (fault_text(static_cast<std::uint16_t>(code)) != "Unknown") ++known;
    EXPECT_EQ(known, 75);
}

}  // namespace
}  // namespace zivirozo::testing
