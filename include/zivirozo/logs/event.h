/// @file event.h
/// @brief One event as an event log holds it, independent of the file format: what the
/// readers hand on, the run decodes and the log writers lay out.
#pragma once

#include "zivirozo/logs/export.h"

#include <cstdint>
#include <string>
#include <vector>

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

using Bytes = std::vector<std::uint8_t>;  ///< Bytes of a record or data section.

/// EVENTLOGRECORD event types.
namespace event_type {
inline constexpr std::uint16_t kSuccess = 0x0000;       ///< EVENTLOG_SUCCESS.
inline constexpr std::uint16_t kError = 0x0001;         ///< EVENTLOG_ERROR_TYPE.
inline constexpr std::uint16_t kWarning = 0x0002;       ///< EVENTLOG_WARNING_TYPE.
inline constexpr std::uint16_t kInformation = 0x0004;   ///< EVENTLOG_INFORMATION_TYPE.
inline constexpr std::uint16_t kAuditSuccess = 0x0008;  ///< EVENTLOG_AUDIT_SUCCESS.
inline constexpr std::uint16_t kAuditFailure = 0x0010;  ///< EVENTLOG_AUDIT_FAILURE.
}  // namespace event_type

/// One event of any log: the fields an event log record holds.
struct LogEvent {
    /// An .evtx record's identifier is 64-bit; an .evt record's number, and
    /// the number in the record laid out for the library, 32-bit.
    std::uint64_t record_number = 0;
    /// Seconds since 1970-01-01 UTC; negative before it: an .evtx time of zero
    /// is 1601-01-01, the FILETIME epoch.
    std::int64_t time_generated = 0;
    std::int64_t time_written = 0;  ///< When it was written, as time_generated.
    /// What the times hold under a second, in 100-nanosecond ticks (0 to
    /// 9,999,999): an .evtx FILETIME's rest; 0 where a log holds seconds.
    std::uint32_t time_generated_ticks = 0;
    std::uint32_t time_written_ticks = 0;  ///< time_written's ticks under a second.
    std::uint32_t event_id = 0;            ///< the qualifiers (severity, facility) in the high word
    /// The EVENTLOGRECORD event type (event_type::kError, ...).
    std::uint16_t event_type = event_type::kInformation;
    std::uint16_t event_category = 0;  ///< The event's category.
    /// The record's level where the log holds one (.evtx, XML exports: 1
    /// critical, 2 error, 3 warning, 4 information, 5 verbose); 0 otherwise.
    std::uint8_t level = 0;
    std::string source;                ///< UTF-8
    std::string computer;              ///< UTF-8
    std::string user_sid;              ///< "S-1-5-18"; empty when the event carries none
    std::vector<std::string> strings;  ///< insertion strings, UTF-8
    std::vector<std::uint8_t> data;    ///< the data section
};

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
