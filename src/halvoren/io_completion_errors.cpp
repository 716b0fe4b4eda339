/*
 * Turns a SCSI command's error completion into report text, with one path for commands the adapter
 * sent as initiator and one for target-mode I/O. Each print function takes the 16-bit status from
 * the event parameter and splits the 32-bit unique value into halves, which it decodes as flag
 * words or prints as an ID. Status codes go through a table lookup with a shared fallback text,
 * flag bits through line tables, and two-bit fields index arrays of four strings. Nothing is kept
 * between calls, so the order of the writes alone sets the layout.
 */
#include "halvoren/io_completion_errors.h"

#include <array>
#include <string_view>

#include "common/code_text.h"

namespace zivirozo::halvoren {
namespace {

// Fallback for both status tables. The print functions write the code in hex first, so an unlisted
// value can still be read from the report.
constexpr std::string_view kUnknownCompletion = "Unknown Completion Status";

// Completion statuses of a command the adapter sent as initiator.
constexpr CodeText kInitiatorCompletions[] = {
    {0x0000, "Command Complete"},
    {0x0001, "Transport Stopped in Abnormal State"},
    {0x0002, "DMA Direction Error"},
    {0x0003, "Unspecified Transport Error"},
    {0x0004, "SCSI Bus Reset Abort"},
    {0x0005, "System Aborted the Command"},
    {0x0006, "Request Timed Out"},
    {0x0007, "Data Overrun"},
    {0x000B, "Target Refused to go to Message Out phase"},
    {0x000E, "Abort Message Rejected"},
    {0x000F, "Message Reject Failed"},
    {0x0012, "Bus Device Reset Msg Rejected"},
    {0x0015, "Data Underrun"},
    {0x0018, "Queued Transaction, No Disc"},
    {0x0019, "Queued Target Routine"},
    {0x001A, "Queuing Disabled"},
    {0x001C, "Queue Full Message Received"},
    {0x001E, "Check Condition during ARS"},
    {0x0028, "Port Unavailable"},
    {0x0029, "Port Currently Logged Out"},
    {0x002A, "Port Name Changed (Discovery)"},
    {0x002B, "Port Busy"},
    {0x002D, "Global TPRLO Occurred"},
    {0x002E, "Global LOGO  Occurred"},
};
// A code listed twice would have two competing texts, so the table is checked at compile time.
// Gaps such as 0x0008 are allowed and end in the fallback text.
static_assert(values_unique(kInitiatorCompletions));

// Completion statuses of target-mode I/O; the same code can mean something
// else here than for the initiator.
constexpr CodeText kTargetStatuses[] = {
    {0x0002, "Initiator Aborted Request"},
    {0x0004, "Completed With Error (?!?)"},
    {0x0005, "System Aborted the Command"},
    {0x0006, "LUN is Disabled"},
    {0x0007, "No Nexus"},
    {0x0008, "Invalid RX_ID"},
    {0x0009, "Overrun detected in Firmware"},
    {0x000A, "Reselection Timeout"},
    {0x000B, "Command Timeout"},
    {0x000E, "Bus Reset Sent/Received"},
    {0x0010, "PCI DMA error"},
    {0x0015, "Underrun detected in FW"},
    {0x0017, "Bus Device Reset Received"},
    {0x0020, "ABTS Received"},
    {0x0028, "Port Unavailable"},
    {0x0029, "Port Currently Logged Out"},
    {0x002A, "Port Name Changed (Discovery)"},
    {0x002B, "Port Busy"},
    {0x002D, "Global TPRLO Occurred"},
    {0x002E, "Global LOGO  Occurred"},
    {0x0035, "Event Ack Outstanding"},
    {0x0036, "Message Received"},
    {0x003D, "CDB Received"},
    {0x003E, "LUN already enabled"},
    {0x0045, "SRR received"},
    {0x0048, "Lun Reset requested"},
    {0x0070, "Bad SCSI status mode"},
    {0x0071, "TS transmit failed"},
    {0x0072, "TD transmit failed"},
    {0x0073, "XM TDD error handler"},
    {0x0074, "ACK timeout handler"},
    {0x0075, "Received own OPN"},
    {0x0076, "TD Xmit fail - 4a"},
    {0x0077, "TD Xmit fail - rcvd own OPN"},
    {0x0078, "TD Xmit fail - xfer not zero"},
    {0x0079, "TD Xmit fail - auto status"},
};
// Codes have to differ only within this table: 0x0006 is "LUN is Disabled" here and "Request Timed
// Out" for the initiator. 0x0000 has no entry, so a target status of zero reads as unknown.
static_assert(values_unique(kTargetStatuses));

// State flags: how far the command got. The data direction (bits 6..5) sits
// between the phase bits and the queue tag bits and always gets a line.
constexpr FlagLine kStatePhaseLines[] = {
    {0x4000, "        4000: Transfer Complete\r\n"},
    {0x1000, "        1000: Got Status\r\n"},
    {0x0800, "        0800: Transferred (Some) Data\r\n"},
    {0x0400, "        0400: Command Sent\r\n"},
};
static_assert(bits_single_and_unique(kStatePhaseLines));

// The position in the array is the two-bit field value, so the lines must not be reordered. The
// hex in each text is the unshifted value: index 2 stands for 0x0040.
constexpr std::array<std::string_view, 4> kDataDirectionLines = {
    "        0000: No Data Transfer\r\n",
    "        0020: Data Direction = IN\r\n",
    "        0040: Data Direction = OUT\r\n",
    "        0060: Undefined Data Direction (!)\r\n",
};

constexpr FlagLine kStateQueueTagLines[] = {
    {0x0008, "        0008: Simple Queue Tag\r\n"},
    {0x0004, "        0004: Ordered Queue Tag\r\n"},
    {0x0002, "        0002: Head of Queue Tag\r\n"},
};
static_assert(bits_single_and_unique(kStateQueueTagLines));

// Status flags: why the command ended.
constexpr FlagLine kStatusFlagLines[] = {
    {0x2000, "        2000: Logout Sent\r\n"},
    {0x0080, "        0080: DMA Error\r\n"},
    {0x0040, "        0040: Timed Out\r\n"},
    {0x0020, "        0020: Aborted\r\n"},
};
static_assert(bits_single_and_unique(kStatusFlagLines));

// Control flags of a target-mode completion: data direction in bits 7..6,
// status mode in bits 1..0; every value of the two bits has a name.
constexpr std::array<std::string_view, 4> kDataDirectionNames = {"Unknown(!)", "In", "Out", "None"};
constexpr std::array<std::string_view, 4> kStatusModeNames = {"Data & Status", "Status & Sense",
                                                              "RSP IU", "Unknown(!)"};

// Reduces a masked bit to 0 or 1 for the %d fields of the target report; without it a set 0x8000
// would show as 32768.
constexpr std::uint32_t flag_value(std::uint16_t word, std::uint16_t bit) {
    return (word & bit) != 0 ? 1u : 0u;
}

}  // namespace

// Writes the text alone, without a line end; print_isp_initiator_error opens its next piece with
// the line break.
void initiator_completion_text(const Report& report, std::uint16_t status) {
    report.write(lookup(kInitiatorCompletions, status, kUnknownCompletion));
}

// Not interchangeable with initiator_completion_text: 0x0007 means "No Nexus" here but "Data
// Overrun" there. It adds no line end either.
void target_status_text(const Report& report, std::uint16_t status) {
    report.write(lookup(kTargetStatuses, status, kUnknownCompletion));
}

void print_isp_initiator_error(const Report& report, const EventFields& event) {
    const std::uint16_t state_flags = event.unique_low_half();
    const std::uint16_t status_flags = event.unique_high_half();
    report.write("\r\n----->ISP Error (Initiator):");
    report.format("\r\n      CompStat: %04X, ", event.event_parameter());
    initiator_completion_text(report, event.event_parameter());
    // State flags 0x5C22, for example, select all four phase lines, then direction IN, then Head
    // of Queue Tag.
    report.format("\r\n      StateFlags %04X:\r\n", state_flags);
    write_flag_lines(report, state_flags, kStatePhaseLines);
    // The mask keeps the index in 0..3, the bounds of the array. For 0x5C22 the shift and mask
    // give 1. This write stays between the two flag tables so that the lines run from high bits to
    // low.
    report.write(kDataDirectionLines[(state_flags >> 5) & 0x3]);
    write_flag_lines(report, state_flags, kStateQueueTagLines);
    report.format("      StatusFlags %04X:\r\n", status_flags);
    write_flag_lines(report, status_flags, kStatusFlagLines);
    report.format("      PathId: %02x, TargetId: %02x, LUN: %02x\r\n", event.path_id,
                  event.target_id, event.lun);
}

void print_isp_target_error(const Report& report, const EventFields& event) {
    const std::uint16_t control_flags = event.unique_high_half();
    report.write("\r\n----->ISP Error (Target):");
    report.format("\r\n      Status: %04X, ", event.event_parameter());
    target_status_text(report, event.event_parameter());
    // The control flags appear in hex before they are decoded, so bits without a field below are
    // still on record.
    report.format("\r\n      ExchangeId %04X, CtlFlags %04X\r\n", event.unique_low_half(),
                  control_flags);
    // Control flags 0x8252 give Send Status 1, Fast Post 1, direction 1 (In), Resp. Valid 1 and
    // status mode 2 (RSP IU). Direction values 0 and 3 mean unknown and none here, unlike in the
    // initiator's state flags, so each side needs its own array.
    report.format(
        "        Send Status:    %d\r\n        Fast Post:      %d\r\n"
        "        Data Direction: %s\r\n        Resp. Valid:    %d\r\n"
        "        Status Mode:    %s\r\n",
        flag_value(control_flags, 0x8000), flag_value(control_flags, 0x0200),
        kDataDirectionNames[(control_flags >> 6) & 0x3], flag_value(control_flags, 0x0010),
        kStatusModeNames[control_flags & 0x3]);
}

}  // namespace zivirozo::halvoren
