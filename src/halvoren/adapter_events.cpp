#include "halvoren/adapter_events.h"

#include <cstdint>
#include <string_view>

namespace zivirozo::halvoren {
namespace {

// Where the RISC found bad parity, by HCCR bit; the other bits play no part.
struct ParitySource {
    std::uint16_t bit;
    std::string_view name;
};

constexpr ParitySource kParitySources[] = {
    {0x0001, " Static RAM"},
    {0x0002, " General Registers"},
    {0x0004, " Instruction Queue"},
};

// Names every source whose bit is set, in table order, a "," between two.
void write_parity_sources(const Report& report, std::uint16_t hccr) {
    bool named = false;
    for (const ParitySource& source : kParitySources) {
        if ((hccr & source.bit) == 0) continue;
        if (named) report.write(",");
        report.write(source.name);
        named = true;
    }
    if (!named) report.write(" Unknown parity error");
}

// Set once the control call has completed; the unique value is then the login mask.
constexpr std::uint16_t kControlComplete = 0x8000;

}  // namespace

// The unique value holds the instruction pointer (high half) and the
// processor status register (low half) at the time of the error.
void print_risc_parity_error(const Report& report, const EventFields& event) {
    report.format(
        "\r\n----->RISC detected parity error, IP = %04X, PSR = %04X\r\n      HCCR = %04X:",
        event.unique_high_half(), event.unique_low_half(), event.event_parameter());
    write_parity_sources(report, event.event_parameter());
    report.write(".\r\n");
}

// The parameter's low byte is the control type.
void print_adapter_control(const Report& report, const EventFields& event) {
    report.format("\r\n----->AdapterControl called.\r\n      ControlType: 0x%02X\r\n",
                  event.parameter_low_byte());
    if ((event.event_parameter() & kControlComplete) != 0)
        report.format("      Complete, LoginMask: 0x%08LX\r\n", event.unique_value);
}

}  // namespace zivirozo::halvoren
