#include "tessvik/mpi_async_events.h"

#include <cstdint>
#include <span>
#include <string_view>

#include "common/code_text.h"
#include "tessvik/doorbell_state.h"
#include "tessvik/log_info.h"

namespace zivirozo::tessvik {
namespace {

constexpr std::uint16_t kLogData = 0x0001;

// The data of a Log Data event is the IOC's log info value.
void write_log_data(const Report& report, const EventFields& event) {
    if (event.unique_value == 0) return;
    report.write("\r\n");
    write_log_info(report, event.unique_value);
}

// The data of a State Change event is the doorbell register.
void write_state_change(const Report& report, const EventFields& event) {
    write_doorbell_state(report, event.unique_value);
}

constexpr CodeText kLinkStates[] = {
    {0x0000, "Off Line"},
    {0x0001, "On Line"},
};
static_assert(values_unique(kLinkStates));

void write_link_status(const Report& report, const EventFields& event) {
    report.format("\r\n      State %04X, ", event.unique_low_half());
    report.write(lookup(kLinkStates, event.unique_low_half(), "Unknown State"));
}

constexpr CodeText kLoopEvents[] = {
    {0x0001, "LIP Occurred"},
    {0x0002, "Loop Port Enable"},
    {0x0003, "Loop Port Bypass"},
};
static_assert(values_unique(kLoopEvents));

void write_loop_state(const Report& report, const EventFields& event) {
    report.format("\r\n      Event %04X, ", event.unique_low_half());
    report.write(lookup(kLoopEvents, event.unique_low_half(), "Unknown Loop Event"));
}

using EventDetails = void (*)(const Report& report, const EventFields& event);

// An MPI event's name and, for the events that carry data, what follows it.
struct MpiEvent {
    std::uint16_t code;
    std::string_view name;
    EventDetails details;  // null when the name says it all
};

constexpr MpiEvent kMpiEvents[] = {
    {0x0000, "No Event (?!?)", nullptr},
    {kLogData, "Log Data", write_log_data},
    {0x0002, "State Change\r\n", write_state_change},
    {0x0003, "Unit Attention", nullptr},
    {0x0004, "Bus Reset Invoked", nullptr},
    {0x0005, "Bus Reset Detected", nullptr},
    {0x0006, "Bus Rescan Needed", nullptr},
    {0x0007, "Link Status Change", write_link_status},
    {0x0008, "Loop State Event", write_loop_state},
    {0x000A, "Event State Change", nullptr},
    {0x000B, "RAID Status Change (!)", nullptr},
    {0x000C, "SCSI Device Status Change", nullptr},
    {0x000D, "Bus Timer Expired", nullptr},
};
static_assert(codes_unique<MpiEvent>(kMpiEvents));

// Every code without a row, 0x0009 among them; its code field is never read.
constexpr MpiEvent kUnknownMpiEvent = {0, "Unknown Event", nullptr};

constexpr const MpiEvent& find_mpi_event(std::uint16_t code) {
    return find_row<MpiEvent>(kMpiEvents, code, kUnknownMpiEvent);
}

}  // namespace

void print_mpi_async_event(const Report& report, const EventFields& event) {
    const std::uint16_t code = event.event_parameter();
    report.write("\r\n----->Asynchronous Event.");
    report.format("\r\n      Event Code %04X, ", code);
    const MpiEvent& row = find_mpi_event(code);
    report.write(row.name);
    if (row.details != nullptr) row.details(report, event);
    // Log info ends its own line; every other event's line is closed here.
    const bool ended_by_log_info = code == kLogData && event.unique_value != 0;
    if (!ended_by_log_info) report.write("\r\n");
}

}  // namespace zivirozo::tessvik
