#include "common/common_events.h"

#include "common/code_text.h"

namespace zivirozo {
namespace {

// The unique value's four bytes are the sense data of the failed command and its opcode.
void print_scsi_error(const Report& report, const EventFields& event) {
    report.write("\r\n----->SCSI Error:");
    report.format(
        "\r\n      Error Code %02X, Sense Key %02X, Add'l Sense Code %02X, Command Code %02X.",
        event.unique_byte(0), event.unique_byte(1), event.unique_byte(2), event.unique_byte(3));
    report.format("\r\n      PathId: %02x, TargetId: %02x, LUN: %02x\r\n", event.path_id,
                  event.target_id, event.lun);
}

// The event carries the last six bytes of the remote port's eight-byte name.
void write_port_name(const Report& report, const EventFields& event) {
    report.format("\r\n      Port Name:  xx xx %02X %02X %02X %02X %02X %02X\r\n",
                  event.parameter_low_byte(), event.parameter_high_byte(), event.unique_byte(0),
                  event.unique_byte(1), event.unique_byte(2), event.unique_byte(3));
}

void print_port_logged_in(const Report& report, const EventFields& event) {
    report.write("\r\n----->Port Logged In: ");
    write_port_name(report, event);
}

void print_port_logged_out(const Report& report, const EventFields& event) {
    report.write("\r\n----->Port Logged Out: ");
    write_port_name(report, event);
}

// The event parameter names the exhausted resource.
constexpr CodeText kResources[] = {
    {0, "\r\n      I/O Requests: "},
    {1, "\r\n      Exchange CBs: "},
    {2, "\r\n      Sequence CBs: "},
};
static_assert(values_unique(kResources));

void print_resource_failure(const Report& report, const EventFields& event) {
    report.write("\r\n----->Resource Failure:");
    report.write(lookup(kResources, event.event_parameter(), "\r\n      UNKNOWN RESOURCE (!): "));
    report.format("Unavailable Count %08X\r\n", event.unique_value);
}

void print_event_buffer_overflow(const Report& report, const EventFields& event) {
    report.format("\r\n----->Event Buffer Overflow, %d Events Lost.\r\n", event.unique_value);
}

constexpr EventRoute kCommonEventRoutes[] = {
    notice(0x2000, "\r\n----->Error doing bus reset.\r\n"),
    notice(0x2001, "\r\n----->Error on device reset.\r\n"),
    notice(0x2002, "\r\n----->Error on command abort.\r\n"),
    notice(0x2003, "\r\n----->Invalid SCSI_REQUEST_BLOCK.\r\n"),
    notice(0x2004, "\r\n----->Error resetting RISC.\r\n"),
    notice(0x2005, "\r\n----->Diagnostic failure.\r\n"),
    notice(0x2006, "\r\n----->No PCI I/O Base Address.\r\n"),
    notice(0x2007, "\r\n----->Can't get uncached extension.\r\n"),
    notice(0x2008, "\r\n----->LunMask allocation error.\r\n"),
    notice(0x2009, "\r\n----->LunMask registry error - Total value.\r\n"),
    notice(0x200A, "\r\n----->LunMask registry error - Partial value.\r\n"),
    route(0xF000, print_scsi_error),
    route(0xF003, print_port_logged_in),
    route(0xF004, print_port_logged_out),
    route(0xF005, print_resource_failure),
    notice(0xF006, "\r\n----->SCSI Bus Reset Requested.\r\n"),
    notice(0xF007, "\r\n----->Adapter Initialization Complete.\r\n"),
    route(0xF100, print_event_buffer_overflow),
};
static_assert(routes_reachable(kCommonEventRoutes));

}  // namespace

std::span<const EventRoute> common_event_routes() {
    return kCommonEventRoutes;
}

}  // namespace zivirozo
