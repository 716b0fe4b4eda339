#include "event_mix.h"

#include <string>
#include <string_view>

#include "logs/base/little_endian.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {
namespace {

constexpr std::string_view kComputer = "SRV-STOR01";
constexpr std::string_view kSystemSid = "S-1-5-18";

// Event IDs: qualifiers (severity, facility) in the high word.
constexpr std::uint32_t kControllerError = 0xC004000B;  // error, facility IO, code 11
constexpr std::uint32_t kDeviceTimeout = 0xC0040009;    // error, facility IO, code 9

struct AdapterEvent {
    std::string_view source;
    std::uint32_t event_word;
    std::uint32_t unique_value;
};

// Controller errors of the two families, common events and each family's own.
constexpr AdapterEvent kAdapterEvents[] = {
    {"Halvoren", 0xF0000000, 0x12240570},  // SCSI error, sense 70/05/24
    {"Halvoren", 0xF0030021, 0x0201A0E0},  // port logged in
    {"Halvoren", 0xF0040021, 0x0201A0E0},  // port logged out
    {"Halvoren", 0xF0070000, 0x00000000},  // initialization complete
    {"Halvoren", 0xF0080000, 0x00000000},  // bus scan initiated
    {"Halvoren", 0xF0010000, 0x00000028},  // I/O completion error (initiator)
    {"Halvoren", 0x40050069, 0x00010002},  // failed mailbox command
    {"Halvoren", 0x80110000, 0x00000001},  // firmware asynchronous event
    {"Halvoren", 0x80150000, 0x00000000},
    {"Halvoren", 0xF1000000, 0x00000003},  // event buffer overflow
    {"Tessvik", 0xF0000000, 0x00290670},   // SCSI error, sense 70/06/29
    {"Tessvik", 0xF0010047, 0x00000000},   // IOC error
    {"Tessvik", 0xF0030000, 0x03000050},   // port logged in
    {"Tessvik", 0xF0050001, 0x00000010},   // resource failure
    {"Tessvik", 0xF0110000, 0x31120303},   // log info requested
    {"Tessvik", 0xF0140003, 0x02000000},   // doorbell command error
    {"Tessvik", 0xF0180006, 0x00000001},   // MPI event notification
    {"Tessvik", 0xF0070000, 0x00000000},   // initialization complete
};

constexpr std::string_view kAdapterNames[] = {"\\Device\\RaidPort0", "\\Device\\RaidPort1",
                                              "\\Device\\RaidPort2"};

struct Service {
    std::string_view display_name;
    std::string_view internal_name;
};

constexpr Service kServices[] = {
    {"Windows Update", "wuauserv"},
    {"Background Intelligent Transfer Service", "BITS"},
    {"WinHTTP Web Proxy Auto-Discovery Service", "WinHttpAutoProxySvc"},
    {"Windows Modules Installer", "TrustedInstaller"},
    {"Windows Error Reporting Service", "WerSvc"},
};

Bytes utf16_data(std::string_view text) {
    const std::string wide = utf8_to_utf16le(text) + std::string(2, '\0');
    return Bytes(wide.begin(), wide.end());
}

LogEvent system_event(std::string_view source, std::uint32_t event_id, std::uint16_t type) {
    LogEvent event;
    event.source = source;
    event.event_id = event_id;
    event.event_type = type;
    event.computer = kComputer;
    return event;
}

}  // namespace

Bytes ErrorLogPacket::bytes() const {
    // The 40-byte packet header, then DumpData words 0 to 3.
    Bytes out(56, 0);
    put_le(out, 2, std::uint16_t{16});  // DumpDataSize
    put_le(out, 12, error_code);
    put_le(out, 16, unique_value);
    put_le(out, 40, std::uint32_t{path_id});
    put_le(out, 44, std::uint32_t{target_id});
    put_le(out, 48, std::uint32_t{lun});
    put_le(out, 52, event_word);
    return out;
}

EventMix::EventMix(std::uint32_t seed, std::uint32_t start_time)
    : state_(seed == 0 ? 0x9E3779B9 : seed), time_(start_time) {}

std::uint32_t EventMix::random() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

LogEvent EventMix::next() {
    LogEvent event;
    const std::uint32_t pick = below(100);
    if (pick < 12) {  // a controller error of one of the adapters
        const AdapterEvent& adapter = kAdapterEvents[below(std::size(kAdapterEvents))];
        event = system_event(adapter.source, kControllerError, event_type::kError);
        event.strings = {std::string(kAdapterNames[below(std::size(kAdapterNames))])};
        event.data = ErrorLogPacket{.event_word = adapter.event_word,
                                    .unique_value = adapter.unique_value,
                                    .target_id = static_cast<std::uint8_t>(below(8)),
                                    .lun = static_cast<std::uint8_t>(below(2))}
                         .bytes();
    } else if (pick < 14) {  // an adapter driver's timeout: not a controller error
        event = system_event(below(2) ? "Halvoren" : "Tessvik", kDeviceTimeout, event_type::kError);
        event.strings = {std::string(kAdapterNames[below(std::size(kAdapterNames))])};
        event.data = ErrorLogPacket{.error_code = kDeviceTimeout}.bytes();
    } else if (pick < 17) {  // the disk class driver's controller error: another source
        event = system_event("disk", kControllerError, event_type::kError);
        event.strings = {"\\Device\\Harddisk" + std::to_string(below(4)) + "\\DR" +
                         std::to_string(below(4))};
        event.data = ErrorLogPacket{.event_word = 0x00000000, .unique_value = 0}.bytes();
    } else if (pick < 62) {  // a service changed state
        const Service& service = kServices[below(std::size(kServices))];
        event = system_event("Service Control Manager", 0x40001B7C, event_type::kInformation);
        event.strings = {std::string(service.display_name), below(2) ? "running" : "stopped"};
        event.data =
            utf16_data(std::string(service.internal_name) + "/" + std::to_string(below(2) ? 4 : 1));
    } else if (pick < 70) {  // a service's start type changed
        const Service& service = kServices[below(std::size(kServices))];
        event = system_event("Service Control Manager", 0x40001B80, event_type::kInformation);
        event.strings = {std::string(service.display_name), "demand start", "auto start",
                         std::string(service.internal_name)};
        event.user_sid = kSystemSid;
    } else if (pick < 76) {  // the event log service's uptime note
        event = system_event("EventLog", 0x8000177D, event_type::kInformation);
        event.strings = {std::to_string(below(900000)), "60", "300", "Coordinated Universal Time"};
    } else if (pick < 80) {  // started or stopped, with the time as data
        event =
            system_event("EventLog", below(2) ? 0x80001775 : 0x80001776, event_type::kInformation);
        event.data = Bytes(24, 0);
        put_le(event.data, 0, std::uint16_t{2024});
    } else if (pick < 88) {  // time service
        event = system_event("W32Time", 0x40000023, event_type::kInformation);
        event.strings = {"time.windows.com,0x9 (ntp.m|0x9|0.0.0.0:123->20.101.57.9:123)",
                         "3 (secondary reference - syncd by (S)NTP)"};
    } else if (pick < 94) {  // network: an address conflict, a warning
        event = system_event("Tcpip", 0x80001069, event_type::kWarning);
        event.strings = {"10.0.12." + std::to_string(below(250) + 2), "00-15-5D-7A-20-06"};
    } else if (pick < 97) {  // a delayed write to a volume, with a name outside ASCII
        event = system_event("Ntfs", 0x80040032, event_type::kWarning);
        event.strings = {"", "D:\\Daten\\Pr\u00fcfberichte\\\u00dcbersicht \u20ac.xlsx"};
        event.data = ErrorLogPacket{.error_code = 0x80040032}.bytes();
    } else {  // the disk class driver's paging error, a warning under facility IO
        event = system_event("disk", 0x80040033, event_type::kWarning);
        event.strings = {"\\Device\\Harddisk1\\DR1"};
        event.data = ErrorLogPacket{.error_code = 0x80040033}.bytes();
    }
    event.record_number = ++record_number_;
    time_ += 1 + below(74);
    event.time_generated = time_;
    event.time_written = time_ + (below(8) == 0 ? 1 : 0);
    return event;
}

}  // namespace zivirozo::logs
