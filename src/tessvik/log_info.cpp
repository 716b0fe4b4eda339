#include "tessvik/log_info.h"

#include "common/code_text.h"
#include "tessvik/fault_codes.h"

namespace zivirozo::tessvik {
namespace {

// Bits 31..24 select a group of codes; within the groups that list codes,
// bits 23..0 must match a listed value exactly.
constexpr CodeText kLogInfoCodes[] = {
    // Fibre Channel link and frame errors.
    {0x20000001, "FC frame corrupted/dropped\r\n"},
    {0x20000002, "Bad FC Start of Frame (SOF)\r\n"},
    {0x20000003, "Bad FC End of Frame (EOF)\r\n"},
    {0x20000004, "FC Frame too long\r\n"},
    {0x20000005, "PCI Parity Error or Bus Fault\r\n"},
    {0x20000006, "FC Processor won't start\r\n"},
    {0x20000007, "FC Data Overrun\r\n"},
    {0x20000008, "Bad FC Frame Header\r\n"},
    {0x20000009, "Unexpected FC Frame Type\r\n"},
    {0x2000000A, "FC Link Failure\r\n"},
    {0x2000000B, "FC Transmit Timeout\r\n"},
    {0x2000000C, "FC Transmit Underrun\r\n"},
    {0x2000000D, "Unexpected FCP_XFR_RDY\r\n"},
    // Target mode.
    {0x21000001, "Waiting for a PDISC\r\n"},
    {0x21000002, "Not logged in\r\n"},
    {0x21000003, "LIP, Data Out, Auto Response not sent\r\n"},
    {0x21000004, "LIP, Data In, Auto Response not sent\r\n"},
    {0x21000005, "Data In, Auto Response, missing frames\r\n"},
    {0x21000006, "LIP, Data Out, Auto Response not sent\r\n"},
    {0x21000007, "LIP, after write, Auto Response not sent\r\n"},
    {0x21000008, "Data In, No Response, not complete due to LIP\r\n"},
    {0x21000009, "Data In, No Response, missing data frames\r\n"},
    {0x2100000A, "Manual Response not send due to LIP\r\n"},
    {0x2100000B, "Remote node does not support Class 3\r\n"},
    {0x2100000C, "Login to remote node not validated\r\n"},
    {0x2100000E, "Cleared from outbound queue after logout\r\n"},
    {0x2100000F, "Cleared waiting for data after logout\r\n"},
    {0x21000010, "FCP_RSP not sent, login canceled\r\n"},
    {0x21000011, "Timed out waiting for FCP_CONF\r\n"},
    // Transaction context of a request.
    {0x22000001, "Transaction Context SGL missing\r\n"},
    {0x22000002, "Transaction Context found before EOB\r\n"},
    {0x22000003, "Transaction Context reserved bits set\r\n"},
    {0x22000004, "Invalid SGL Flags\r\n"},
    // Loop initialization.
    {0x24000001, "Loop Initialization Timeout\r\n"},
    {0x24000002, "Loop already initialized\r\n"},
    {0x24000003, "Not Synchronized or still negotiating\r\n"},
    {0x24000004, "Link CRC Error\r\n"},
};
static_assert(values_unique(kLogInfoCodes));

// Groups whose codes are not listed one by one.
constexpr std::uint32_t kGroupMask = 0xFF000000;
constexpr std::uint32_t kStateChangeGroup = 0x27000000;
constexpr CodeText kLogInfoGroups[] = {
    {0x26000000, "Invalid field in MPT Request\r\n"},
    {kStateChangeGroup, "State change info in low 24 bits\r\n"},
};
static_assert(values_unique(kLogInfoGroups));

}  // namespace

void write_log_info(const Report& report, std::uint32_t value) {
    char line[80];
    const Report own = report.with_line(line);
    own.format("      IOCLogInfo: %08lX, ", value);
    const std::uint32_t group = value & kGroupMask;
    // No listed value lies in the groups without a list, so a group's text
    // serves as the fallback of the exact match.
    own.write(lookup(kLogInfoCodes, value,
                     lookup(kLogInfoGroups, group, "** Unknown log info code **\r\n")));
    // A state change carries the IOC fault code in its low 16 bits.
    if (group == kStateChangeGroup)
        write_fault_code(own, static_cast<std::uint16_t>(value & 0xFFFF));
}

}  // namespace zivirozo::tessvik
