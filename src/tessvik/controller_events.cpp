/*
 * Writes the report text for controller events of the MPI-based family, one function per kind of
 * event. Each function prints a headline, shows the event parameter or decodes it, and where the
 * unique value carries data passes it to the shared writers for log info, MPI function or doorbell
 * state. Those writers and the formats here must agree on who ends a line, because the pieces are
 * simply written one after another.
 */
#include "tessvik/controller_events.h"

#include "common/code_text.h"
#include "tessvik/doorbell_state.h"
#include "tessvik/ioc_status.h"
#include "tessvik/log_info.h"
#include "tessvik/mpi_functions.h"

namespace zivirozo::tessvik {
namespace {

// Why a command sent through the doorbell handshake failed.
constexpr CodeText kDoorbellErrors[] = {
    {0x0001, "Doorbell alaready in use"},         {0x0002, "Timeout sending the Command"},
    {0x0003, "Timeout waiting for drbl to strt"}, {0x0004, "Timeout sending handshake data"},
    {0x0005, "Timeout reading the 1st rsp word"}, {0x0006, "Timeout reading rest of data"},
    {0x0007, "Timeout waiting for completion"},
};
static_assert(values_unique(kDoorbellErrors));

// An ELS command code of all ones marks a link-service post reply.
constexpr std::uint16_t kLinkServicePostReply = 0xFFFF;

}  // namespace

// write_ioc_status ends its own line, so the address line that follows starts with its indent and
// no line break.
void print_ioc_error(const Report& report, const EventFields& event) {
    report.write("\r\n----->IOC Error:");
    report.format("\r\n      IOC Status:  %04X, ", event.event_parameter());
    write_ioc_status(report, event.event_parameter());
    report.format("      PathId: %02x, TargetId: %02x, LUN: %02x\r\n", event.path_id,
                  event.target_id, event.lun);
}

void print_invalid_io_index(const Report& report, const EventFields& event) {
    report.format("\r\n----->Invalid IoIndex (Target Mode).\r\n      IoIndex: %04X\r\n",
                  event.event_parameter());
}

void print_invalid_initiator_index(const Report& report, const EventFields& event) {
    report.format(
        "\r\n----->Invalid Initiator Index (Target Mode).\r\n      Initiator Index: %04X\r\n",
        event.event_parameter());
}

void print_initiator_not_logged_in(const Report& report, const EventFields& event) {
    report.format(
        "\r\n----->Initiator Not Logged In (Target Mode).\r\n      Initiator Index: %04X\r\n",
        event.event_parameter());
}

void print_log_info_requested(const Report& report, const EventFields& event) {
    report.write("\r\n----->Log info requested:\r\n");
    // The log info takes all 32 bits of the unique value, while the function code comes from the
    // event parameter.
    write_log_info(report, event.unique_value);
    write_mpi_function(report, event.event_parameter());
}

void print_link_service_event(const Report& report, const EventFields& event) {
    // 0xFFFF has to be tested first, or the marker would be reported as an unknown command code.
    if (event.event_parameter() == kLinkServicePostReply)
        report.write("\r\n----->Link Srvc Post Reply w/o Response Needed (Target Mode).\r\n");
    else
        report.format("\r\n----->Unknown ELS Command Code.\r\n      ELS Command Code: %04X\r\n",
                      event.event_parameter());
}

// The function code line must be closed before write_doorbell_state, which expects to start at the
// beginning of a line. A doorbell of 0x24000000 then reads as Operational, initialized by Host
// Driver.
void print_unknown_function_code(const Report& report, const EventFields& event) {
    report.write("\r\n----->Unknown Function Code.");
    report.format("\r\n      Function Code: %04X\r\n", event.event_parameter());
    write_doorbell_state(report, event.unique_value);
}

// The function line depends on the whole command being nonzero, not on its top byte: 0x42000000
// passes function 0x42, and 0x00000001 still passes function 0x00.
void print_doorbell_command_error(const Report& report, const EventFields& event) {
    report.format("\r\n----->Doorbell Command Error.\r\n      Command: %08LX, Code: %04X\r\n      ",
                  event.unique_value, event.event_parameter());
    // Lands on its own indented line, because the format above ends with a line break and six
    // spaces. Code 0x0000 is not listed and reads "Unknown error".
    report.write(lookup(kDoorbellErrors, event.event_parameter(), "Unknown error"));
    report.write("\r\n");
    // The command's top byte is its MPI function; a zero command has none to show.
    if (event.unique_value != 0)
        write_mpi_function(report, static_cast<std::uint16_t>(event.unique_value >> 24));
}

void print_command_buffer_post_error(const Report& report, const EventFields& event) {
    report.format("\r\n----->Error Reply from Command Buffer Post, \r\n      IOC Status %04X, ",
                  event.event_parameter());
    write_ioc_status(report, event.event_parameter());
    report.format("\r\n      Priority/Reason %02X\r\n", event.unique_byte(0));
}

}  // namespace zivirozo::tessvik
