/// @file ansi_record.h
/// @brief Lays out the ANSI event log record (EVENTLOGRECORD) that ReadEventLogA
/// hands a Windows host, from an event read out of any log format.
#pragma once

#include "zivirozo/logs/export.h"

#include <span>
#include <string_view>

#include "zivirozo/logs/event.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// Writes the record into `out` (replacing its contents). `source` stands in
/// for the event's own source name; the source, computer and insertion strings
/// are converted to Windows-1252 with '?' for what it cannot hold.
void build_ansi_record(const LogEvent& event, std::string_view source, Bytes& out);

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
