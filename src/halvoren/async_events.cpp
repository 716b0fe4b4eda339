#include "halvoren/async_events.h"

#include <string_view>

#include "common/code_text.h"

namespace zivirozo::halvoren {
namespace {

using DetailWriter = void (*)(const Report& report, const EventFields& event);

// The four mailbox registers as the firmware posted them.
void write_mailbox_line(const Report& report, const EventFields& event) {
    report.format("\r\n      Mailbox0 %04X, Mailbox1 %04X, Mailbox2 %04X, Mailbox3 %04X\r\n",
                  event.event_code(), event.event_parameter(), event.unique_high_half(),
                  event.unique_low_half());
}

// A fatal firmware error leaves its instruction pointer and two RISC registers.
void write_register_line(const Report& report, const EventFields& event) {
    report.format("\r\n      ip: %04x, r0: %04x, r1: %04x\r\n", event.event_parameter(),
                  event.unique_high_half(), event.unique_low_half());
}

void write_lip_type_line(const Report& report, const EventFields& event) {
    report.format("\r\n      Type = 0x%04X\r\n", event.event_parameter());
}

// Mailbox 2 tells a login from a logout.
constexpr CodeText kPortDatabaseChanges[] = {
    {6, "Login "},
    {7, "Logout "},
};
static_assert(values_unique(kPortDatabaseChanges));

// The event parameter is the loop ID; 0xFFFF means every port changed.
void write_port_database_line(const Report& report, const EventFields& event) {
    const std::uint16_t loop_id = event.event_parameter();
    const std::string_view change = lookup(kPortDatabaseChanges, event.unique_high_half(), {});
    if (change.empty() || (loop_id > 0x00FF && loop_id != 0xFFFF)) {
        report.write("Unknown Loop ID\r\n");
        return;
    }
    report.write(change);
    if (loop_id == 0xFFFF)
        report.write("global event\r\n");
    else
        report.format("Loop ID: 0x%04X\r\n", loop_id);
}

// How much of the 24-bit address a state change notification covers.
constexpr CodeText kRscnAddressFormats[] = {
    {0, "Port"},
    {1, "Domain/Area"},
    {2, "Domain"},
    {3, "Fabric"},
};
static_assert(values_unique(kRscnAddressFormats));

// The parameter's high byte is the address format, its low byte and mailbox 2
// the affected address. An unknown format leaves the event at its title.
void write_rscn_address_line(const Report& report, const EventFields& event) {
    const std::string_view format = lookup(kRscnAddressFormats, event.parameter_high_byte(), {});
    if (format.empty()) return;
    report.format("\r\n      %s: 0x%02X%04X\r\n", format, event.parameter_low_byte(),
                  event.unique_high_half());
}

// Odd states only: the master's sequence runs LIFA to CLS, a non-master never
// sees LIFA.
constexpr CodeText kLoopInitStates[] = {
    {0x0000, "LIP not rcvd in 45 ms."},           {0x1001, "LISM not returned within 2 sec."},
    {0x2003, "Master, no LIFA in 2 seconds"},     {0x2005, "Master, no LIPA in 2 seconds"},
    {0x2007, "Master, no LIHA in 2 seconds"},     {0x2009, "Master, no LISA in 2 seconds"},
    {0x200B, "Master, no LIRP in 2 seconds"},     {0x200D, "Master, no LILP in 2 seconds"},
    {0x200F, "Master, no CLS in 2 seconds"},      {0x2011, "Non-master, no LIPA in 2 seconds"},
    {0x2013, "Non-master, no LIHA in 2 seconds"}, {0x2015, "Non-master, no LISA in 2 seconds"},
    {0x2017, "Non-master, no LIRP in 2 seconds"}, {0x2019, "Non-master, no LILP in 2 seconds"},
    {0x201B, "Non-master, no CLS in 2 seconds"},
};
static_assert(values_unique(kLoopInitStates));

// The stalled state is in mailbox 2.
void write_loop_init_state(const Report& report, const EventFields& event) {
    report.format("\r\n      Status %04X, ", event.unique_high_half());
    loop_init_state_text(report, event.unique_high_half());
    report.write("\r\n");
}

// The rejected port's loop ID and the LS_RJT reason, explanation and vendor
// byte, packed high to low in the unique value.
void write_login_reject_lines(const Report& report, const EventFields& event) {
    report.format(
        "\r\n      LoopId %02X, Reason: %02X,\r\n      Explanation %02X, VendorUnique %02X\r\n",
        event.unique_byte(3), event.unique_byte(2), event.unique_byte(1), event.unique_byte(0));
}

void write_rnd_status_line(const Report& report, const EventFields& event) {
    report.format("\r\n      RND Status: %04X:%04X\r\n", event.unique_high_half(),
                  event.unique_low_half());
}

struct AsyncEvent {
    std::uint16_t code;
    std::string_view title;
    DetailWriter detail;
};

constexpr AsyncEvent kAsyncEvents[] = {
    {0x8001, "SCSI Bus Reset occurred:", write_mailbox_line},
    {0x8002, "Firmware Unrecoverable error:", write_register_line},
    {0x8003, "Error reading request  queue:", write_mailbox_line},
    {0x8004, "Error reading response queue:", write_mailbox_line},
    {0x8005, "Request queue wake-up call:", write_mailbox_line},
    {0x8010, "Firmware completed Loop Init:", write_mailbox_line},
    {0x8011, "Firmware State Loop Up:", write_mailbox_line},
    {0x8012, "Firmware State Loop Down:", write_mailbox_line},
    {0x8013, "LIP Reset Received:", write_lip_type_line},
    {0x8014, "Port database update:\r\n      ", write_port_database_line},
    {0x8015, "Registered State Change Notify:", write_rscn_address_line},
    {0x8016, "LIP f8 received:", write_mailbox_line},
    {0x8017, "Loop Init Timeout.", write_loop_init_state},
    {0x8018, "Login Reject.", write_login_reject_lines},
    {0x8020, "Fast Posting Initiator Mode:", write_mailbox_line},
    {0x8021, "Fast Posting Target Mode:", write_mailbox_line},
    {0x8022, "IP Transmit Complete:", write_mailbox_line},
    {0x8023, "IP Receive  Complete:", write_mailbox_line},
    {0x8024, "IP Broadcast Rcv Complete:", write_mailbox_line},
    {0x8025, "IP Rcv Buffer Low Water Mark:", write_mailbox_line},
    {0x8026, "IP Rcv with no Buffers in Pool:", write_mailbox_line},
    {0x8027, "IP Rcv Complete, Split Buffers:", write_mailbox_line},
    {0x8030, "Old Port mode:", write_mailbox_line},
    {0x8031, "Multi-fast post, 16 bit, Mail:", write_mailbox_line},
    {0x8036, "Loop/Port Update:", write_mailbox_line},
    {0x8040, "Multiple fast post - DMA:", write_mailbox_line},
    {0x8042, "Multi-fast post, 32 bit, Mail:", write_mailbox_line},
    {0x8048, "Frame Dropped.", write_rnd_status_line},
};
static_assert(codes_unique<AsyncEvent>(kAsyncEvents));

// An event the table does not know still shows its raw registers.
constexpr AsyncEvent kUnknownAsyncEvent = {0, "Unknown Event:", write_mailbox_line};

constexpr const AsyncEvent& find_async_event(std::uint16_t code) {
    return find_row<AsyncEvent>(kAsyncEvents, code, kUnknownAsyncEvent);
}

}  // namespace

void async_event_text(const Report& report, std::uint16_t code) {
    report.write(find_async_event(code).title);
}

void loop_init_state_text(const Report& report, std::uint16_t state) {
    report.write(lookup(kLoopInitStates, state, "Unknown state"));
}

void print_async_event(const Report& report, const EventFields& event) {
    report.format("\r\n----->Asynchronous Event: %04X, ", event.event_code());
    async_event_text(report, event.event_code());
    find_async_event(event.event_code()).detail(report, event);
}

}  // namespace zivirozo::halvoren
