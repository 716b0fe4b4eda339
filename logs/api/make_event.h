// A run's event as the log API hands it on: its own copies, its times at
// full resolution, the library's text also in UTF-8.
#pragma once

#include <string_view>

#include "zivirozo/logs/decoded_event.h"
#include "zivirozo/logs/run.h"

namespace zivirozo::logs::api {

Decoded make_decoded(const LogEvent& event, std::string_view text, std::string_view family);
// `channel`: the record's, where the reader gave one.
Event make_event(const RunEvent& event, std::string_view channel);

}  // namespace zivirozo::logs::api
