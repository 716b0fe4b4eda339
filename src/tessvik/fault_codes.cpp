/*
 * Translates the 16-bit fault code of an I/O controller into one line of the doorbell report.
 * write_doorbell_state calls it only when the state bits say fault, passing the low half of the
 * doorbell register. The code is looked up whole in a single table, and one without an entry is
 * written as "Unknown". The number is left out of this line because the caller has already printed
 * the full register, whose last four hex digits are the code.
 */
#include "tessvik/fault_codes.h"

#include "common/code_text.h"

namespace zivirozo::tessvik {
namespace {

// What the firmware reports when the IOC enters the fault state. The codes
// are matched whole: their bytes do not form groups.
constexpr CodeText kFaultCodes[] = {
    {0x1114, "SRAM memory space has been exhausted"},
    {0x1115, "Internal procedure call failure"},
    {0x1117, "Internal procedure call failure"},
    {0x1124, "Internal software timer error"},
    {0x1136, "Insufficient physical memory for the requested firmware configuration"},
    {0x1141, "Unsupported size of SRAM"},
    {0x1232, "Old Port state machine error"},
    {0x1313, "A task management request was issued containing an invalid chain"},
    {0x1314, "A doorbell request was issued before the previous doorbell request completed"},
    {0x1315, "A doorbell request was issued during a reply by the previous doorbell request"},
    {0x1618, "Firmware failed to transmit an FC link request"},
    {0x1624, "Bad context during PLOGI or PRLI response"},
    {0x1625, "Bad DID during PLOGI or PRLI response"},
    {0x1628, "Unsupported PRLI Response was received"},
    {0x1632, "Unsupported Link Service Request was received"},
    {0x1633, "Bad response from a GID_FT request to the fabric name server"},
    {0x1634, "Unsupported Link topology"},
    {0x1655, "No Fabric Service Parameters"},
    {0x1656, "Invalid Fabric Service Parameters"},
    {0x1657, "Received an unsupported RSCN"},
    {0x1658, "Received an unsupported topology from RSCN"},
    {0x1666, "Some write journal entries not freed after an exception"},
    {0x1672, "Unsupported Link topology"},
    {0x1711, "FLASH was busy when accessed"},
    {0x1712, "This FLASH type is not supported"},
    {0x1713, "FLASH read/write address was out of range"},
    {0x1714, "Error in firmware FLASH read/write logic"},
    {0x1715, "FLASH erase procedure failed"},
    {0x1716, "FLASH write procedure failed"},
    {0x1717, "FLASH Vpp signal was not in the correct state"},
    {0x1718, "FLASH write verify procedure failed"},
    {0x1721, "FLASH erase verify procedure failed"},
    {0x1722, "FLASH is locked for access"},
    {0x1811, "EEPROM read/write address out of range"},
    {0x1812, "EEPROM contains the wrong Factory FW Version code"},
    {0x2111, "Checksum error during factory configuration read operation"},
    {0x2211, "No resources available to send FC Class request"},
    {0x2511, "Out of Range Message pointer was posted to the IOP"},
    {0x2512, "Internal generic resource queue full"},
    {0x2515, "Unknown Control Block on the Inbound Completion Queue"},
    {0x2516, "Unknown Tag on the IOP Doorbell"},
    {0x2524, "IP Resource queue full"},
    {0x2525, "Target Resource queue full"},
    {0x2611, "Bad Interrupt Vector"},
    {0x2612, "CtxMgr error"},
    {0x2711, "Undefined reception of undefined frame"},
    {0x2712, "Error in the SGL for incoming frames"},
    {0x2713, "No IOP resources available to receive link frame"},
    {0x2714, "Unexpected reception of an out-of-order frame"},
    {0x2715, "Unexpected reception of bad SOF indicator"},
    {0x2716, "Unexpected reception of bad EOF indicator"},
    {0x2717, "Unexpected reception of excessive data length"},
    {0x2718, "Unexpected reception of other conditions"},
    {0x2811, "Transmitter timed out during operation"},
    {0x2812, "Parity error on outbound data"},
    {0x2815, "Data underrun on an outbound request"},
    {0x2816, "Unsupported SG element found on an outbound request"},
    {0x2817, "DMA error on an outbound request"},
    {0x2818, "DMA data underrun on an outbound request"},
    {0x2821, "Invalid SG element on an outbound request"},
    {0x3211, "Bad stack detected during download"},
    {0x3212, "Bad SRAM size detected during download"},
    {0x3213, "Bad boot image detected during download"},
    {0x3214, "Bad LRAM definition detected during download"},
    {0x3215, "Bad XRAM definition detected during download"},
    {0x3216, "Bad checksum detected during download"},
    {0x3312, "Missing MPI Context during LUN Discovery"},
    {0x8111, "PCI Parity Error reading Request Message"},
    {0x8112, "PCI Bus Fault reading Request Message"},
    {0x8113, "PCI Parity Error writing Reply Message"},
    {0x8114, "PCI Bus Fault writing Reply Message"},
    {0x8115, "PCI Parity Error during data transmission"},
    {0x8116, "PCI Bus Fault during data transmission"},
    {0x8117, "PCI Parity Error during data receive"},
    {0x8118, "PCI Bus Fault durnig data receive"},
};
// The check covers the codes, not the texts, and some texts do repeat: 0x1115 and 0x1117 are both
// "Internal procedure call failure", and 0x1634 and 0x1672 are both "Unsupported Link topology".
// To tell such faults apart, a reader needs the register value printed above the line.
static_assert(values_unique(kFaultCodes));

}  // namespace

// Needs the code already cut down to 16 bits. For a doorbell of 0x40001711 the caller strips the
// state bits and passes 0x1711, which gives "FLASH was busy when accessed".
void write_fault_code(const Report& report, std::uint16_t code) {
    // The caller has just ended the IOC state line, so this starts a new one; the eight spaces
    // line it up with the other doorbell fields.
    report.write("        Fault Code: ");
    // A near match is not enough: 0x1116 lies between two listed codes and still reads "Unknown",
    // as does a code of zero.
    report.write(lookup(kFaultCodes, code, "Unknown"));
    // Closes the line here because the caller goes on with the "Doorbell Used" or "Initialized by"
    // line, both of which begin with their own indent and no line break.
    report.write("\r\n");
}

}  // namespace zivirozo::tessvik
