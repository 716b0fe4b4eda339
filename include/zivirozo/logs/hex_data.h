/// @file hex_data.h
/// @brief The data section of one event, typed or pasted as hexadecimal bytes.
#pragma once

#include "zivirozo/logs/export.h"

#include <string>
#include <string_view>
#include <variant>

#include "zivirozo/logs/event.h"
#include "zivirozo/logs/problem.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// Why hex did not parse, and where.
struct HexError {
    ProblemPlace place;  ///< its line and column: "line 3, column 7"
    std::string what;    ///< What is wrong.
};

/// Accepts the forms a support case brings:
///   - bytes run together ("0F0018000100") or separated by blanks and line breaks;
///   - Event Viewer's bytes view, each line an offset column, up to eight bytes
///     and a column of characters ("0000: 0F 00 18 00 01 00 68 00   ......h.");
///   - Event Viewer's words view, 32-bit words written most significant byte
///     first after the offset column ("0000: 0018000F 00680001").
/// In a line with an offset column the hex part ends at the first gap of two or
/// more blanks, and the offset must count the bytes before the line.
std::variant<Bytes, HexError> parse_hex_data(std::string_view text);

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
