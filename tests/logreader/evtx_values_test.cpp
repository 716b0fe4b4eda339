// The text of each substitution value type, as insertion strings show it.
#include <gtest/gtest.h>

#include "evtx_fixture.h"
#include "logs/evtx/value_types.h"

namespace zivirozo::logs::testing {
namespace {

struct ValueCase {
    const char* what;
    std::uint8_t type;
    Bytes bytes;
    std::vector<std::string> texts;
};

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

const ValueCase kValueCases[] = {
    {"null", 0x00, {}, {""}},
    {"string ends at its NUL", 0x01, concat({utf16("abc"), {0, 0}, utf16("junk")}), {"abc"}},
    {"string beyond the BMP", 0x01, utf16("x\U0001F600y"), {"x\U0001F600y"}},
    {"ANSI string in Windows-1252", 0x02, {'c', 'a', 'f', 0xE9}, {"caf\u00e9"}},
    {"int8", 0x03, {0xFF}, {"-1"}},
    {"uint8", 0x04, {0xFF}, {"255"}},
    {"int16", 0x05, le(std::int16_t{-2}), {"-2"}},
    {"uint16", 0x06, le(std::uint16_t{65535}), {"65535"}},
    {"int32", 0x07, le(std::int32_t{-5}), {"-5"}},
    {"uint32", 0x08, le(std::uint32_t{4000000000}), {"4000000000"}},
    {"int64", 0x09, le(std::int64_t{-1}), {"-1"}},
    {"uint64", 0x0A, le(std::uint64_t{18446744073709551615u}), {"18446744073709551615"}},
    {"real32", 0x0B, {0x00, 0x00, 0xC0, 0x3F}, {"1.5"}},
    {"real64", 0x0C, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}, {"0.1"}},
    {"bool false", 0x0D, le(std::uint32_t{0}), {"false"}},
    {"bool true", 0x0D, le(std::uint32_t{1}), {"true"}},
    {"bool stored as 2", 0x0D, le(std::uint32_t{2}), {"true"}},
    {"binary", 0x0E, {0x0F, 0xA0, 0x00}, {"0FA000"}},
    {"GUID",
     0x0F,
     {0x25, 0x96, 0x84, 0x54, 0x78, 0x54, 0x94, 0x49, 0xA5, 0xBA, 0x3E, 0x3B, 0x03, 0x28, 0xC3,
      0x0D},
     {"{54849625-5478-4994-A5BA-3E3B0328C30D}"}},
    {"size_t of 4 bytes", 0x10, le(std::uint32_t{0x10}), {"0x10"}},
    {"size_t of 8 bytes", 0x10, le(std::uint64_t{0x7FF612340000}), {"0x7ff612340000"}},
    {"FILETIME at 1970",
     0x11,
     le(std::uint64_t{116444736000000001}),
     {"1970-01-01T00:00:00.0000001Z"}},
    {"FILETIME", 0x11, le(std::uint64_t{133000000001234567}), {"2022-06-18T04:26:40.1234567Z"}},
    {"SYSTEMTIME",
     0x12,
     concat({le(std::uint16_t{2024}), le(std::uint16_t{3}), le(std::uint16_t{5}),
             le(std::uint16_t{1}), le(std::uint16_t{8}), le(std::uint16_t{0}),
             le(std::uint16_t{59}), le(std::uint16_t{123})}),
     {"2024-03-01T08:00:59.123Z"}},
    {"SID", 0x13, {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0}, {"S-1-5-32-544"}},
    {"SID with a large authority", 0x13, {1, 0, 1, 0, 0, 0, 0, 0}, {"S-1-0x010000000000"}},
    {"SID shorter than its count",
     0x13,
     {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0},
     {"010200000000000520000000"}},
    {"hex int32", 0x14, le(std::uint32_t{0x3E7}), {"0x3e7"}},
    {"hex int64", 0x15, le(std::uint64_t{0x8020000000000000}), {"0x8020000000000000"}},
    {"integer of the wrong size as hex bytes", 0x08, {1, 2, 3}, {"010203"}},
    {"unknown type as hex bytes", 0x30, {0xAB}, {"AB"}},
    {"string array", 0x81, concat({utf16("a"), {0, 0}, utf16("bc"), {0, 0}}), {"a", "bc"}},
    {"string array without a last NUL", 0x81, concat({utf16("a"), {0, 0}, utf16("b")}), {"a", "b"}},
    {"uint16 array", 0x86, concat({le(std::uint16_t{1}), le(std::uint16_t{2})}), {"1", "2"}},
    {"hex int32 array",
     0x94,
     concat({le(std::uint32_t{1}), le(std::uint32_t{255})}),
     {"0x1", "0xff"}},
};

TEST(EvtxValueText, EachTypeReadsAsTheServiceShowsIt) {
    for (const ValueCase& c : kValueCases) {
        std::vector<std::string> texts;
        evtx::value_texts(c.type, c.bytes, texts);
        EXPECT_EQ(texts, c.texts) << c.what;
    }
}

TEST(EvtxValueText, JoinsAnArrayForASingleText) {
    const Bytes bytes = concat({utf16("a"), {0, 0}, utf16("b"), {0, 0}});
    EXPECT_EQ(evtx::value_text(0x81, bytes), "a, b");
}

}  // namespace
}  // namespace zivirozo::logs::testing
