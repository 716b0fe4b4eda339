// The codes of the .evtx format's binary XML: its tokens and the types of its
// substitution values, shared by the reader and the writer.
#pragma once

#include <cstdint>

namespace zivirozo::logs::binary_xml {

namespace token {
// These values are bytes of the file format itself, so changing one breaks both reading and
// writing.
inline constexpr std::uint8_t kEndOfFile = 0x00;
inline constexpr std::uint8_t kOpenStartElement = 0x01;
inline constexpr std::uint8_t kCloseStartElement = 0x02;
// Closes a start tag whose element has no content, so no kEndElement follows.
inline constexpr std::uint8_t kCloseEmptyElement = 0x03;
inline constexpr std::uint8_t kEndElement = 0x04;
inline constexpr std::uint8_t kValue = 0x05;
inline constexpr std::uint8_t kAttribute = 0x06;
inline constexpr std::uint8_t kCdata = 0x07;
inline constexpr std::uint8_t kCharacterReference = 0x08;
inline constexpr std::uint8_t kEntityReference = 0x09;
inline constexpr std::uint8_t kPiTarget = 0x0A;
inline constexpr std::uint8_t kPiData = 0x0B;
inline constexpr std::uint8_t kTemplateInstance = 0x0C;
inline constexpr std::uint8_t kNormalSubstitution = 0x0D;
// Unlike a normal substitution, one whose value is kNull leaves out the element or attribute
// around it.
inline constexpr std::uint8_t kOptionalSubstitution = 0x0E;
inline constexpr std::uint8_t kFragmentHeader = 0x0F;
// A flag added to a token, not a token itself: 0x41 is kOpenStartElement with an attribute list,
// 0x46 a kAttribute with another after it.
inline constexpr std::uint8_t kMoreFollows = 0x40;  // more attributes, or an attribute list
}  // namespace token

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
// Four or eight bytes, by the pointer size of the system that wrote it, so the value's stored size
// must decide.
inline constexpr std::uint8_t kSizeT = 0x10;
inline constexpr std::uint8_t kFileTime = 0x11;
inline constexpr std::uint8_t kSystemTime = 0x12;
inline constexpr std::uint8_t kSid = 0x13;
// As wide as kUInt32 but written in hexadecimal: 255 reads 0xff.
inline constexpr std::uint8_t kHexInt32 = 0x14;
inline constexpr std::uint8_t kHexInt64 = 0x15;
inline constexpr std::uint8_t kEvtHandle = 0x20;
inline constexpr std::uint8_t kBinaryXml = 0x21;
inline constexpr std::uint8_t kEvtXml = 0x23;
// A flag over an item type: 0x81 is an array of strings, 0x88 one of 32-bit unsigned numbers.
inline constexpr std::uint8_t kArray = 0x80;
}  // namespace value_type

}  // namespace zivirozo::logs::binary_xml
