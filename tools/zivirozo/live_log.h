// The local Windows event log, read as it is now.
#pragma once

#include <string>

#include "zivirozo/logs/record_sink.h"

namespace zivirozo::cli {

// Whether this build can read the local event log (a Windows build).
bool can_read_live_log();

// Reads every record of the event log `name` ("System", "Application") with
// ReadEventLogA, oldest first, and hands each to `sink` exactly as the system
// gives it, through the same record walk as files of ANSI records. False
// when the log could not be opened at all.
bool read_live_log(const std::string& name, logs::RecordSink& sink);

}  // namespace zivirozo::cli
