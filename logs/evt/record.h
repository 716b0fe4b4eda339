// One record of an .evt file: the event log service's record layout with
// its texts in UTF-16LE.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "logs/base/event_record_layout.h"
#include "logs/string_slots.h"
#include "zivirozo/logs/event.h"

namespace zivirozo::logs::evt {

// The number, times, event ID, type and category of a whole record (its
// framing checked, at least kRecordFixedPart bytes); the texts and data are
// cleared, but for the insertion strings, whose room read_details reuses: a
// record read no further has them cleared by its reader.
void read_fixed_part(std::span<const std::uint8_t> record, LogEvent& event);

// The source and computer names, the user's SID, the insertion strings and
// the data section, each taken where the record's offsets place it (after
// read_fixed_part). What lies outside the record is left out and named in the
// returned text (empty when everything was in place). The strings a record
// needs no more are set aside in `strings` for the records after it.
std::string read_details(std::span<const std::uint8_t> record, LogEvent& event,
                         StringSlots& strings);

}  // namespace zivirozo::logs::evt
