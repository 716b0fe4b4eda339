/// @file text_encoding.h
/// @brief Text conversions between the event logs' UTF-16, the host's UTF-8 and the
/// ANSI code page (Windows-1252) that the ANSI event log API hands to hosts.
#pragma once

#include "zivirozo/logs/export.h"

#include <string>
#include <string_view>

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// UTF-8 to UTF-16LE bytes, without a terminator. Malformed UTF-8 becomes U+FFFD.
std::string utf8_to_utf16le(std::string_view utf8);

/// UTF-16LE bytes to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string utf16le_to_utf8(std::string_view utf16le);
/// The same appended to `out`.
void append_utf16le_as_utf8(std::string_view utf16le, std::string& out);

/// UTF-8 to Windows-1252. A character the code page cannot hold, and each
/// malformed UTF-8 sequence, becomes '?', as the ANSI API does.
std::string utf8_to_cp1252(std::string_view utf8);
/// The same appended to `out`.
void append_utf8_as_cp1252(std::string_view utf8, std::string& out);

/// Windows-1252 to UTF-8. Total: the five bytes the code page leaves undefined
/// map to the C1 control characters of the same value, as Windows maps them.
std::string cp1252_to_utf8(std::string_view cp1252);
/// The same appended to `out`.
void append_cp1252_as_utf8(std::string_view cp1252, std::string& out);

/// One character as UTF-8; a surrogate or a value past U+10FFFF becomes U+FFFD.
void append_code_point_as_utf8(char32_t c, std::string& out);

/// UTF-8 to UTF-16, as the wide Windows API takes text. Malformed UTF-8
/// becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view utf8);

/// UTF-16 to UTF-8, as the wide Windows API gives text. An unpaired surrogate
/// becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view utf16);

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
