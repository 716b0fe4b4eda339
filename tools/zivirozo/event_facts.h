// What a decoded event is filed under, the same for the tool's summary and
// filters and for the browser page: the adapter it names and its kind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/log_event.h"

namespace zivirozo::tool {

// The adapter name as the library prints it: the one insertion string of an
// event that has exactly one, up to a NUL, as Windows-1252 holds it (UTF-8);
// none for any other event.
std::optional<std::string> adapter_name(const LogEvent& event);

// The first line of the library's text after the adapter's name, the kind of
// event it decoded: "Mailbox Cmd Err: 4005, Error occurred during cmd exec".
std::string_view event_kind(std::string_view text);

}  // namespace zivirozo::tool
