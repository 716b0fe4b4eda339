/// @file control_escapes.h
/// @brief Text from a customer's log on a terminal: any program there can log an
/// event under any name with any strings, so control characters in them must
/// not reach the terminal as they are.
#pragma once

#include "zivirozo/logs/export.h"

#include <string>
#include <string_view>

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// `utf8` with every C0 and C1 control character (and DEL) but tab, CR and LF
/// written as "\xHH", the character's value in hex.
std::string escape_controls(std::string_view utf8);
/// The same appended to `out`.
void append_escaped_controls(std::string_view utf8, std::string& out);

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
