/// @file event_facts.h
/// @brief What the library takes and what a decoded event is filed under, the same
/// for every front: the families and their source names, the event word, the
/// adapter an event names and the kind of event it is.
#pragma once

#include "zivirozo/logs/export.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zivirozo/logs/event.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// The adapter families, as the library names their event sources.
inline constexpr std::string_view kFamilies[] = {"Halvoren", "Tessvik"};

/// Whether two source names are the same, ASCII letters in any case (as the
/// event log compares them).
bool same_source(std::string_view a, std::string_view b);

/// The family whose name `name` is, in any letter case; empty for none.
std::string_view family_named(std::string_view name);

/// Whether the library takes the event at all: a controller error, event ID
/// low word 11, whatever its qualifiers.
inline bool is_controller_error(const LogEvent& event) {
    return (event.event_id & 0xFFFF) == 11;
}

/// Whether the data section is shaped like the adapter drivers' error-log
/// packet: its 40-byte header with at least the four dump words the decoders
/// read, the error code in it the event's ID, and an event code of a class the
/// families log. Another driver's controller error seldom is; it never tells
/// which family logged the event.
bool looks_like_adapter_packet(const LogEvent& event);

/// The event word at data bytes 52 to 55, whose high and low half are the
/// event code and parameter; none when the data section is shorter.
std::optional<std::uint32_t> event_word(const LogEvent& event);

/// The adapter name as the library prints it: the one insertion string of an
/// event that has exactly one, up to a NUL, as Windows-1252 holds it (UTF-8);
/// none for any other event.
std::optional<std::string> adapter_name(const LogEvent& event);
/// The same appended to `out`, `scratch` holding the Windows-1252 step, for a
/// caller that names every event in buffers it keeps; false, with nothing
/// appended, for an event without one.
bool append_adapter_name(const LogEvent& event, std::string& out, std::string& scratch);

/// The kind of event the library decoded, what people group its events by: the
/// first line of its text after the adapter's name ("Mailbox Cmd Err: 4005,
/// Error occurred during cmd exec"), without what one event alone holds there
/// ("Event Buffer Overflow", not its count of events lost). Where many codes
/// share that line, the code and its meaning from the lines below join it:
/// "Asynchronous Event: 0006, Bus Rescan Needed"; where several event codes
/// write it alike, the event code of `word` (the event word) names which:
/// "IOC Error F002: 0043, SCSI Device Not There", "Unknown Event Code 3FFF".
std::string event_kind(std::string_view text, std::optional<std::uint32_t> word);
/// The same appended to `out`, for a caller that names every event in buffers
/// it keeps.
void append_event_kind(std::string_view text, std::optional<std::uint32_t> word, std::string& out);

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
