// The fields of a classic event read from a record's fragment: first what
// decides whether the record is wanted (provider, event ID, time created),
// then the rest (level, computer, user, insertion strings, data section).
#pragma once

#include <span>

#include "logs/evtx/binary_xml.h"
#include "logs/string_slots.h"
#include "zivirozo/logs/event.h"

namespace zivirozo::logs::evtx {

struct RecordScope {
    std::span<const std::uint8_t> chunk;
    ChunkDefinitions& definitions;
    const Fragment& fragment;
};

// Fills event_id and time_generated; then read_source fills the source.
void read_identity(const RecordScope& record, LogEvent& event);
void read_source(const RecordScope& record, LogEvent& event);

// Fills event_type, event_category, computer, user_sid, strings and data;
// with `text` false, only event_type, the rest left empty, though read as far
// as it takes to find what cannot be read (nested binary XML).
void read_details(const RecordScope& record, LogEvent& event, bool text = true);
// The same, the strings a record needs no more set aside in `slots` for the
// records after it.
void read_details(const RecordScope& record, LogEvent& event, StringSlots& slots, bool text);

// The record's channel into `channel`; empty where it names none.
void read_channel(const RecordScope& record, std::string& channel);

// Empties what read_details fills.
void clear_details(LogEvent& event);
void clear_details(LogEvent& event, StringSlots& slots);

}  // namespace zivirozo::logs::evtx
