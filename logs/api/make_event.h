// A run's event as the log API hands it on: its own copies, its times at
// full resolution, the library's text also in UTF-8.
#pragma once

#include <string_view>

#include "zivirozo/logs/decoded_event.h"
#include "zivirozo/logs/run.h"

namespace zivirozo::logs::api {

Decoded make_decoded(const LogEvent& event, std::string_view text, std::string_view family);
// The event, assigned over `into`'s fields, so that an event held before
// lends its memory. Its member is left empty.
void fill_event(const RunEvent& event, Event& into);

}  // namespace zivirozo::logs::api
