// Reads an event record back into the event it holds: an ANSI record as
// ReadEventLogA hands it to a host, or one in an .evt file's UTF-16 layout.
#pragma once

#include <cstdint>
#include <span>

#include "logs/string_slots.h"
#include "zivirozo/logs/event.h"

namespace zivirozo::logs {

enum class RecordText { kAnsi, kUtf16 };

// Reads a record back, an ANSI one or one in the .evt file's own UTF-16
// layout: the fields a host sees, the texts as UTF-8 (the user SID is not
// read). Parts that lie outside the record are left empty.
LogEvent parse_event_record(std::span<const std::uint8_t> record, RecordText text);
// The same into `event`, whose strings keep their room from record to record.
void parse_event_record(std::span<const std::uint8_t> record, RecordText text, LogEvent& event);
// The same, the strings a record needs no more set aside in `slots`.
void parse_event_record(std::span<const std::uint8_t> record, RecordText text, LogEvent& event,
                        StringSlots& slots);

}  // namespace zivirozo::logs
