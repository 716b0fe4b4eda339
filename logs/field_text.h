// An event's fields as its XML writes them in text, read back: the time
// created, the data section in hex, the level. The .evtx reader needs them
// where a value is text, the XML export reader everywhere.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zivirozo::logs {

// Seconds since 1970 of "2024-03-01T08:00:00.0000000Z"; 0 when the text is
// no such time or its year lies outside what a FILETIME or SYSTEMTIME holds.
std::int64_t seconds_of_system_time(std::string_view text);

// The value of one hex digit, -1 for any other character.
int hex_digit(char c);

// The bytes of an even number of hex digits; empty (and `out` cleared) for
// anything else.
void bytes_of_hex_text(std::string_view text, std::vector<std::uint8_t>& out);

// The classic event type of an event logged with `level`.
std::uint16_t event_type_of_level(std::uint64_t level);

// A decimal number's value, 0 when the text does not start with one.
std::uint64_t number_of_text(std::string_view text);

}  // namespace zivirozo::logs
