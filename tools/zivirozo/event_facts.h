// What a decoded event is filed under, the same for the tool's summary and
// filters and for the browser page: the adapter it names and its kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/log_event.h"

namespace zivirozo::tool {

// Whether the library takes the event at all: a controller error, event ID
// low word 11, whatever its qualifiers.
inline bool is_controller_error(const LogEvent& event) {
    return (event.event_id & 0xFFFF) == 11;
}

// The event word at data bytes 52 to 55, whose high and low half are the
// event code and parameter; none when the data section is shorter.
std::optional<std::uint32_t> event_word(const LogEvent& event);

// The adapter name as the library prints it: the one insertion string of an
// event that has exactly one, up to a NUL, as Windows-1252 holds it (UTF-8);
// none for any other event.
std::optional<std::string> adapter_name(const LogEvent& event);

// The first line of the library's text after the adapter's name, the kind of
// event it decoded: "Mailbox Cmd Err: 4005, Error occurred during cmd exec".
std::string_view event_kind(std::string_view text);

}  // namespace zivirozo::tool
