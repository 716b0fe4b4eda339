#include "tessvik/doorbell_state.h"

#include "common/code_text.h"
#include "tessvik/fault_codes.h"

namespace zivirozo::tessvik {
namespace {

// Bits 31..28: the IOC state. The twelve values without a meaning of their
// own read as reset.
constexpr std::uint32_t kStateMask = 0xF0000000;
constexpr std::uint32_t kFaultState = 0x40000000;
// Bit 27: a doorbell handshake is in progress.
constexpr std::uint32_t kDoorbellUsed = 0x08000000;
// Bits 26..24: who initialised the IOC.
constexpr std::uint32_t kInitializerMask = 0x07000000;
constexpr unsigned kInitializerShift = 24;
// Bits 15..0: the fault code, meaningful in the fault state only.
constexpr std::uint32_t kFaultCodeMask = 0xFFFF;

constexpr CodeText kIocStates[] = {
    {0x00000000, "Reset\r\n"},
    {0x10000000, "Ready (not inited)\r\n"},
    {0x20000000, "Operational\r\n"},
    {kFaultState, "Fault\r\n"},
};
static_assert(values_unique(kIocStates));

constexpr CodeText kInitializers[] = {
    {0, "Nobody\r\n"},   {1, "System BIOS\r\n"}, {2, "ROM BIOS\r\n"},
    {3, "PCI Peer\r\n"}, {4, "Host Driver\r\n"}, {5, "Manufacturing\r\n"},
};
static_assert(values_unique(kInitializers));

}  // namespace

void write_doorbell_state(const Report& report, std::uint32_t doorbell) {
    char line[128];
    const Report own = report.with_line(line);
    own.format("      Doorbell Register: %08LX\r\n        IOC State: ", doorbell);
    const std::uint32_t state = doorbell & kStateMask;
    own.write(lookup(kIocStates, state, "Reset\r\n"));
    if (state == kFaultState)
        write_fault_code(own, static_cast<std::uint16_t>(doorbell & kFaultCodeMask));
    if ((doorbell & kDoorbellUsed) != 0) own.write("        Doorbell Used\r\n");
    own.write("        Initialized by: ");
    own.write(
        lookup(kInitializers, (doorbell & kInitializerMask) >> kInitializerShift, "Unknown\r\n"));
}

}  // namespace zivirozo::tessvik
