// The tool carries text as UTF-8; the wide Windows API takes and gives UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace zivirozo::logs {

// Malformed UTF-8 becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view utf8);

// An unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view utf16);

}  // namespace zivirozo::logs
