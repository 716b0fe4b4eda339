// The layout of an event log record (EVENTLOGRECORD): the fixed part that
// every record starts with, in an .evt file and in the ANSI records handed to
// a host alike. The decoder reads it; the log library reads and writes it.
#pragma once

#include <cstdint>

namespace zivirozo::record_layout {

// Offsets of the fixed part's fields.
inline constexpr std::uint32_t kLength = 0;
inline constexpr std::uint32_t kSignature = 4;
inline constexpr std::uint32_t kRecordNumber = 8;
inline constexpr std::uint32_t kTimeGenerated = 12;
inline constexpr std::uint32_t kTimeWritten = 16;
inline constexpr std::uint32_t kEventId = 20;
inline constexpr std::uint32_t kEventType = 24;
inline constexpr std::uint32_t kStringCount = 26;
inline constexpr std::uint32_t kEventCategory = 28;
inline constexpr std::uint32_t kStringOffset = 36;
inline constexpr std::uint32_t kSidLength = 40;
inline constexpr std::uint32_t kSidOffset = 44;
inline constexpr std::uint32_t kDataLength = 48;
inline constexpr std::uint32_t kDataOffset = 52;

// The fixed part's size: the source name follows it.
inline constexpr std::uint32_t kFixedPart = 56;

// What the signature field holds: "LfLe".
inline constexpr std::uint32_t kSignatureValue = 0x654C664C;

}  // namespace zivirozo::record_layout
