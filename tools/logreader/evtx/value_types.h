// The types of substitution values and their text, as the event log service
// renders insertion strings: integers in decimal, hexadecimal types as 0x...,
// GUIDs in braces, SIDs as S-1-..., times in ISO 8601 UTC, binary as hex.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zivirozo::tool::evtx {

namespace value_type {
inline constexpr std::uint8_t kNull = 0x00;
inline constexpr std::uint8_t kString = 0x01;
inline constexpr std::uint8_t kAnsiString = 0x02;
inline constexpr std::uint8_t kInt8 = 0x03;
inline constexpr std::uint8_t kUInt8 = 0x04;
inline constexpr std::uint8_t kInt16 = 0x05;
inline constexpr std::uint8_t kUInt16 = 0x06;
inline constexpr std::uint8_t kInt32 = 0x07;
inline constexpr std::uint8_t kUInt32 = 0x08;
inline constexpr std::uint8_t kInt64 = 0x09;
inline constexpr std::uint8_t kUInt64 = 0x0A;
inline constexpr std::uint8_t kReal32 = 0x0B;
inline constexpr std::uint8_t kReal64 = 0x0C;
inline constexpr std::uint8_t kBool = 0x0D;
inline constexpr std::uint8_t kBinary = 0x0E;
inline constexpr std::uint8_t kGuid = 0x0F;
inline constexpr std::uint8_t kSizeT = 0x10;
inline constexpr std::uint8_t kFileTime = 0x11;
inline constexpr std::uint8_t kSystemTime = 0x12;
inline constexpr std::uint8_t kSid = 0x13;
inline constexpr std::uint8_t kHexInt32 = 0x14;
inline constexpr std::uint8_t kHexInt64 = 0x15;
inline constexpr std::uint8_t kEvtHandle = 0x20;
inline constexpr std::uint8_t kBinaryXml = 0x21;
inline constexpr std::uint8_t kEvtXml = 0x23;
inline constexpr std::uint8_t kArray = 0x80;
}  // namespace value_type

// The texts of one value: one for a single value, one per item for an array.
// Strings end at their first NUL, as the service shows them.
void value_texts(std::uint8_t type, std::span<const std::uint8_t> bytes,
                 std::vector<std::string>& out);

// One value as one text; the items of an array joined with ", ".
std::string value_text(std::uint8_t type, std::span<const std::uint8_t> bytes);

// The value as an unsigned number, for integer types of any width.
std::optional<std::uint64_t> value_number(std::uint8_t type, std::span<const std::uint8_t> bytes);

// 100-ns intervals since 1601 to seconds since 1970, clamped to 32 bits.
std::uint32_t unix_seconds_of_filetime(std::uint64_t filetime);

}  // namespace zivirozo::tool::evtx
