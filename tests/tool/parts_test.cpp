// The tool's parts where a slip would not show in whole runs: text encodings,
// SIDs, the hex reader's errors, the record layout, control escapes, times
// on the command line, the kind of an event in the summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string_view>

#include "logs/base/little_endian.h"
#include "logs/base/security_id.h"
#include "logs/base/text_at.h"
#include "logs/event_record.h"
#include "zivirozo/logs/ansi_record.h"
#include "zivirozo/logs/control_escapes.h"
#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/filters.h"
#include "zivirozo/logs/hex_data.h"
#include "zivirozo/logs/summary.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {
namespace {

TEST(TextEncoding, MapsToWindows1252WithAQuestionMarkForTheRest) {
    const struct {
        const char* utf8;
        const char* cp1252;
    } cases[] = {
        {"plain \\Device\\RaidPort0", "plain \\Device\\RaidPort0"},
        {"\u00e9\u00ff\u00a0", "\xE9\xFF\xA0"},
        {"\u20ac\u0160\u0178\u2122", "\x80\x8A\x9F\x99"},  // the 0x80 to 0x9F row
        {"\u0081\u008d", "\x81\x8D"},   // the bytes the code page leaves undefined
        {"\u0080\u0100\u65e5", "???"},  // C1 controls Windows does not map, beyond Latin-1
        {"\U0001F600", "?"},            // one mark per character, not per UTF-16 unit
        {"a\xC3", "a?"},                // truncated sequence
        {"\xC0\xAF", "??"},             // overlong form
        {"\xED\xA0\x80", "???"},        // an encoded surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_to_cp1252(c.utf8), c.cp1252) << c.utf8;
}

TEST(TextEncoding, ReadsEveryWindows1252ByteBackUnchanged) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(utf8_to_cp1252(cp1252_to_utf8(all)), all);
}

// The converters copy ASCII eight or sixteen bytes at a time: each case
// above, and each Windows-1252 byte, within ASCII at every offset of a block
// and past it.
TEST(TextEncoding, ConvertsTheSameWithinAsciiAtEveryOffset) {
    const std::string_view kCases[][2] = {
        {"\u00e9", "\xE9"}, {"\u20ac\u0178", "\x80\x9F"}, {"\U0001F600", "?"},
        {"\xC3", "?"},      {"\xC0\xAF", "??"},           {"\u0081", "\x81"},
    };
    for (const auto& c : kCases) {
        for (std::size_t before = 0; before <= 17; ++before) {
            for (const std::size_t after : {0u, 3u, 9u}) {
                const std::string head(before, 'a'), tail(after, 'z');
                EXPECT_EQ(utf8_to_cp1252(head + std::string(c[0]) + tail),
                          head + std::string(c[1]) + tail)
                    << before << " before, " << after << " after";
            }
        }
    }
    for (int b = 0x80; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        for (std::size_t before = 0; before <= 33; ++before) {
            const std::string head(before, 'a');
            EXPECT_EQ(cp1252_to_utf8(head + one + head), head + cp1252_to_utf8(one) + head)
                << "byte " << b << " after " << before;
        }
    }
}

// A record's Windows-1252 text read up to its NUL in one pass, as finding the
// NUL and converting what is before it give it: a NUL or a byte from 0x80 up
// at every place of a block, one after the other, and random texts.
TEST(TextEncoding, ReadsWindows1252UpToItsNulAsTheSearchThenTheConversion) {
    const auto expect_same = [](const std::string& text, const std::string& context) {
        const std::size_t nul = std::min(text.find('\0'), text.size());
        std::string expected = "x=", out = "x=";
        append_cp1252_as_utf8(std::string_view(text).substr(0, nul), expected);
        EXPECT_EQ(append_cp1252_before_nul(text, out), nul) << context;
        EXPECT_EQ(out, expected) << context;
    };
    const std::string_view kStops[] = {
        std::string_view("\0", 1),    "\x80", "\xE9", "\xFF", std::string_view("\xE9\0", 2),
        std::string_view("\0\xE9", 2)};
    for (const std::string_view stop : kStops) {
        for (std::size_t at = 0; at <= 40; ++at) {
            for (const std::size_t after : {0u, 5u, 20u}) {
                std::string text(at, 'a');
                text += stop;
                text.append(after, 'z');
                expect_same(text, "byte " + std::to_string(static_cast<unsigned char>(stop[0])) +
                                      " at " + std::to_string(at) + ", " + std::to_string(after) +
                                      " after");
            }
        }
    }
    std::mt19937 random(12);
    for (int i = 0; i < 5000; ++i) {
        std::string text(random() % 50, 'a');
        for (char& c : text)
            if (random() % 8 == 0) c = static_cast<char>(random() % 256);
        expect_same(text, "case " + std::to_string(i));
    }
}

TEST(TextEncoding, RoundTripsUtf16WithSurrogatePairs) {
    const std::string text = "a\u20ac\U0001F600";
    EXPECT_EQ(utf8_to_utf16le(text), std::string("a\0\xAC\x20\x3D\xD8\x00\xDE", 8));
    EXPECT_EQ(utf16le_to_utf8(utf8_to_utf16le(text)), text);
    EXPECT_EQ(utf16le_to_utf8(std::string("\x3D\xD8x\0", 4)), "\uFFFDx");  // lone high half
    // A malformed byte becomes a whole unit: the most written for each byte read.
    EXPECT_EQ(utf8_to_utf16le("\xFF\xC3"), "\xFD\xFF\xFD\xFF");
}

TEST(ControlEscapes, EscapeC0AndC1ControlsButTabAndLineEnds) {
    const struct {
        const char* utf8;
        const char* shown;
    } cases[] = {
        {"\x1B[2J\x07name", "\\x1B[2J\\x07name"},
        {"tab\tcr\rlf\n", "tab\tcr\rlf\n"},
        {"\x01\x1F\x20\x7F", "\\x01\\x1F \\x7F"},
        {"\u0080\u009b\u009f\u00a0\u00e9", "\\x80\\x9B\\x9F\u00a0\u00e9"},  // C1 ends at U+009F
        {"\u20ac\u0100\U0001F600", "\u20ac\u0100\U0001F600"},  // 0x80 to 0x9F as later bytes
        {"end \xC2", "end \xC2"},  // a truncated sequence is not a control
    };
    for (const auto& c : cases) EXPECT_EQ(escape_controls(c.utf8), c.shown) << c.utf8;
    EXPECT_EQ(escape_controls(std::string("a\0b", 3)), "a\\x00b");
}

// The escapes as their rule states them, a byte at a time: what the blocks of
// sixteen bytes must give at every place in a text.
std::string escaped_bytewise(std::string_view utf8) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        auto byte = static_cast<unsigned char>(utf8[at]);
        const bool c1 = byte == 0xC2 && at + 1 < utf8.size() &&
                        (static_cast<unsigned char>(utf8[at + 1]) & 0xE0) == 0x80;
        if (c1) byte = static_cast<unsigned char>(utf8[++at]);
        if (c1 || byte == 0x7F || (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n')) {
            out += "\\x";
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xF];
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

TEST(ControlEscapes, EveryStopAtEveryPlaceOfALongText) {
    const std::string_view kStops[] = {
        "\x1B", "\t",       "\r\n",    std::string_view("\0", 1), "\x7F", "\xC2\x85", "\xC2\xA0",
        "\xC2", "\xC3\xA9", "\x1F\x20"};
    for (const std::string_view stop : kStops) {
        for (std::size_t at = 0; at <= 40; ++at) {
            std::string text(40, 'a');
            text.insert(at, stop);
            EXPECT_EQ(escape_controls(text), escaped_bytewise(text))
                << "byte " << int(static_cast<unsigned char>(stop[0])) << " at " << at;
        }
    }
    std::mt19937 random(11);
    const char kOften[] = {'a', 'b', '\t', '\n', '\x01', '\x7f', '\xc2', '\x85', ' '};
    for (int i = 0; i < 20000; ++i) {
        std::string text(random() % 70, '\0');
        for (char& c : text)
            c = random() % 4 == 0 ? static_cast<char>(random() % 256)
                                  : kOften[random() % sizeof kOften];
        // From every offset: the blocks start wherever a text does.
        const std::string_view tail =
            std::string_view(text).substr(std::min<std::size_t>(text.size(), i % 16));
        ASSERT_EQ(escape_controls(tail), escaped_bytewise(tail)) << "case " << i;
    }
}

TEST(IsoTime, ReadsTheFormsOfTheCommandLineAndRejectsTheRest) {
    constexpr std::int64_t k20240301 = 1709251200;
    // The first second the text names, and the last (what --until takes).
    const struct {
        const char* text;
        std::optional<std::int64_t> seconds;
        std::optional<std::int64_t> last = seconds;
    } cases[] = {
        {"2024-03-01", k20240301, k20240301 + 86399},
        {"2024-03-01+01:00", k20240301 - 3600, k20240301 + 86399 - 3600},
        {"2024-03-01T08:09", k20240301 + 8 * 3600 + 9 * 60, k20240301 + 8 * 3600 + 9 * 60 + 59},
        {"2024-03-01 08:09:13", k20240301 + 29353},
        {"2024-03-01t08:09:13.75Z", k20240301 + 29353},
        {"2024-03-01T09:09:13+01:00", k20240301 + 29353},
        {"2024-03-01T03:39:13-0430", k20240301 + 29353},
        {"2024-03-01T00:00:00+05", k20240301 - 5 * 3600},
        {"2024-02-29", k20240301 - 86400, k20240301 - 1},
        {"1970-01-01T00:00:00Z", 0},
        {"2023-02-29", std::nullopt},  // not a leap year
        {"2024-13-01", std::nullopt},
        {"2024-03-01T24:00", std::nullopt},
        {"2024-03-01T08", std::nullopt},
        {"2024-03-01T08:09:13.", std::nullopt},
        {"2024-3-1", std::nullopt},
        {"2024-03-01Z08:00", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_iso_time(c.text), c.seconds) << c.text;
        EXPECT_EQ(parse_iso_time_end(c.text), c.last) << c.text;
    }
}

TEST(NamePatterns, MatchTheWholeNameInAnyCaseWithWildcards) {
    using Match = bool (*)(std::string_view, std::string_view);
    const struct {
        Match match;
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {matches_name, "RaidPort1", "raidPORT1", true},
        {matches_name, "RaidPort10", "RaidPort1", false},  // no part of a name
        {matches_name, "RaidPort1", "RaidPort10", false},
        {matches_name, "RaidPort10", "RaidPort1*", true},
        {matches_name, "RaidPort1", "RaidPort1*", true},  // * takes nothing too
        {matches_name, "RaidPort10", "RaidPort?", false},
        {matches_name, "RaidPort10", "RaidPort??", true},
        {matches_name, "xaaab", "*aab", true},  // * gives back what it took
        {matches_name, "xaaac", "*aab", false},
        {matches_name, "a-b-c", "*-*-*", true},
        {matches_name, "Port \u00e91", "Port ?1", true},  // ? is one character, not one byte
        {matches_name, "Port \u00e91", "Port ??1", false},
        {matches_name, "", "*", true},
        {matches_name, "x", "", false},
        {matches_adapter, "\\Device\\RaidPort1", "RaidPort1", true},  // its last part
        {matches_adapter, "\\Device\\RaidPort10", "RaidPort1", false},
        {matches_adapter, "\\Device\\RaidPort1", "\\device\\raidport1", true},
        {matches_adapter, "\\Device\\RaidPort1", "Device\\RaidPort1", false},
        {matches_adapter, "\\Device\\RaidPort1", "Port1", false},
        {matches_adapter, "\\Device\\RaidPort12", "*port1?", true},
        {matches_adapter, "RaidPort1", "raidport1", true},
        {matches_computer, "SRV-A.corp.example", "srv-a", true},  // up to its first dot
        {matches_computer, "SRV-A.corp.example", "SRV-A.corp", false},
        {matches_computer, "SRV-A.corp.example", "srv-a.CORP.*", true},
        {matches_computer, "SRV-AB", "SRV-A", false},
        {matches_computer, "SRV-B", "srv-?", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.match(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(SummaryKind, IsTheFirstLineAfterTheAdapterWithoutItsArrowAndClosingMarkAndNamesItsCode) {
    const struct {
        const char* text;
        const char* kind;
        std::uint32_t word = 0x40050000;  // the event word; a code none of these share
    } cases[] = {
        {"Adapter:   \\Device\\RaidPort0\r\n\r\n----->Loop Down.\r\n      more\r\n", "Loop Down"},
        {"\r\n----->Mailbox Cmd Err: 4005, Error occurred during cmd exec\r\n",
         "Mailbox Cmd Err: 4005, Error occurred during cmd exec"},
        {"----->Port Logged In: \r\n", "Port Logged In"},
        {"Adapter:   x\r\n", ""},
        {"", ""},
        // Tessvik's first lines that many codes share take the code from below.
        {"Adapter:   x\r\n\r\n----->Asynchronous Event.\r\n      Event Code 0006, Bus Rescan "
         "Needed\r\n",
         "Asynchronous Event: 0006, Bus Rescan Needed"},
        {"\r\n----->Asynchronous Event.\r\n      Event Code 0002, State Change\r\n      Doorbell "
         "Register: 00000000\r\n",
         "Asynchronous Event: 0002, State Change"},
        {"\r\n----->IOC Error:\r\n      IOC Status:  0047, SCSI Protocol Error\r\n      PathId: "
         "00, TargetId: 05, LUN: 01\r\n",
         "IOC Error F001: 0047, SCSI Protocol Error", 0xF0010047},
        // A first line two event codes write alike is told apart by the code.
        {"\r\n----->IOC Error:\r\n      IOC Status:  0047, SCSI Protocol Error\r\n      PathId: "
         "00, TargetId: 05, LUN: 01\r\n",
         "IOC Error F002: 0047, SCSI Protocol Error", 0xF0020047},
        {"\r\n----->Unknown Event Code\r\nData:\r\n 00 \r\n", "Unknown Event Code 3FFF",
         0x3FFF0000},
        // What one event alone holds on the first line stays out of its kind.
        {"\r\n----->Event Buffer Overflow, 5 Events Lost.\r\n", "Event Buffer Overflow",
         0xF1000000},
        {"Adapter:   x\r\n\r\n----->Event Buffer Overflow, -1 Events Lost.\r\n",
         "Event Buffer Overflow", 0xF1000000},
        {"\r\n----->RISC detected parity error, IP = 1234, PSR = 0042\r\n      HCCR = 0001: "
         "RISC Parity.\r\n",
         "RISC detected parity error", 0xF00D0001},
        {"\r\n----->Error Reply from Command Buffer Post, \r\n      IOC Status 0004, Internal "
         "Error\r\n      Priority/Reason 01\r\n",
         "Error Reply from Command Buffer Post: 0004, Internal Error"},
        {"\r\n----->Doorbell Command Error.\r\n      Command: 02000000, Code: 0003\r\n      "
         "Timeout waiting for drbl to strt\r\n",
         "Doorbell Command Error: 0003, Timeout waiting for drbl to strt"},
        // Without the line its code is on, the first line alone.
        {"\r\n----->Asynchronous Event.\r\n", "Asynchronous Event"},
        {"\r\n----->IOC Error:\r\n      PathId: 00\r\n", "IOC Error F001", 0xF0010000},
        // A first line of its own code stays as it is.
        {"\r\n----->Asynchronous Event: 8011, Firmware State Loop Up\r\n      Mailbox0 8011\r\n",
         "Asynchronous Event: 8011, Firmware State Loop Up"},
        {"\r\n----->Log info requested:\r\n      IOCLogInfo: 31120303, ** Unknown log info code "
         "**\r\n",
         "Log info requested"},
    };
    for (const auto& c : cases) EXPECT_EQ(event_kind(c.text, c.word), c.kind) << c.text;
    // Without an event word, as for a data section too short to hold one.
    EXPECT_EQ(event_kind("\r\n----->IOC Error:\r\n", std::nullopt), "IOC Error");
}

TEST(SummaryAdapter, IsTheOnlyInsertionStringAsWindows1252HoldsIt) {
    const struct {
        std::vector<std::string> strings;
        std::optional<std::string> adapter;
    } cases[] = {
        {{"\\Device\\RaidPort0"}, "\\Device\\RaidPort0"},
        {{}, std::nullopt},
        {{"\\Device\\RaidPort0", "second"}, std::nullopt},
        {{""}, ""},
        {{std::string("port\0after", 10)}, "port"},
        {{"caf\u00e9 \u65e5 \u20ac"}, "caf\u00e9 ? \u20ac"},
    };
    for (const auto& c : cases) {
        LogEvent event;
        event.strings = c.strings;
        EXPECT_EQ(adapter_name(event), c.adapter) << testing::PrintToString(c.strings);
    }
}

TEST(SecurityId, LaysOutTheBinaryForm) {
    EXPECT_EQ(security_id_bytes("S-1-5-18"), (Bytes{1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0}));
    EXPECT_EQ(security_id_bytes("S-1-5-21-4294967295-1"),
              (Bytes{1, 3, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}));
    for (const char* bad : {"", "S-1", "S-1-5-", "S-1-5-x", "X-1-5-18", "S-1-5-4294967296",
                            "S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16"})
        EXPECT_EQ(security_id_bytes(bad), std::nullopt) << bad;
}

TEST(HexData, ReadsCharacterColumnsAndTabs) {
    const auto parsed = parse_hex_data("0000: 41 42 20 43 0a 0B 0c 0D   AB C....\n\t0e0f\t10\n");
    ASSERT_TRUE(std::holds_alternative<Bytes>(parsed));
    EXPECT_EQ(std::get<Bytes>(parsed),
              (Bytes{0x41, 0x42, 0x20, 0x43, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}));
    EXPECT_EQ(std::get<Bytes>(parse_hex_data("")), Bytes{});
}

TEST(HexData, SaysWhereTheHexIsMalformed) {
    const struct {
        const char* text;
        const char* where;
        const char* what;
    } cases[] = {
        {"0F 0G", "line 1, column 5", "'G' is not a hexadecimal digit"},
        {"0F\n 0F0", "line 2, column 2", "odd number of hex digits in \"0F0\""},
        {"0000: 0F 00\n0004: 01", "line 2, column 1", "offset 0004 does not follow the 2 bytes"},
        {"0000: 0F0 00", "line 1, column 7", "expected a byte (2 hex digits) or a word (8)"},
        {"0x0F", "line 1, column 2", "'x' is not a hexadecimal digit"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_hex_data(c.text);
        ASSERT_TRUE(std::holds_alternative<HexError>(parsed)) << c.text;
        const HexError& error = std::get<HexError>(parsed);
        EXPECT_EQ(place_text(error.place), c.where) << c.text;
        EXPECT_EQ(error.what.rfind(c.what, 0), 0u) << c.text << ": " << error.what;
    }
}

TEST(RecordBuilder, LaysOutTheAnsiRecordAHostReads) {
    LogEvent event;
    event.record_number = 42;
    event.time_generated = 1709280000;
    event.time_written = 1709280001;
    event.event_id = 0xC004000B;
    event.event_type = event_type::kError;
    event.event_category = 2;
    event.source = "Halvoren";
    event.computer = "H\u00d6ST";
    event.user_sid = "S-1-5-18";
    event.strings = {"Port \u00e9\u65e5", ""};
    event.data = {1, 2, 3, 4, 5};

    Bytes record;
    build_ansi_record(event, "Tessvik", record);
    const std::uint32_t length = get_le<std::uint32_t>(record, 0);
    EXPECT_EQ(length, record.size());
    EXPECT_EQ(length % 4, 0u);
    EXPECT_EQ(get_le<std::uint32_t>(record, length - 4), length);
    EXPECT_EQ(get_le<std::uint32_t>(record, 4), 0x654C664Cu);
    EXPECT_EQ(std::string(record.begin() + 56, record.begin() + 69),
              std::string("Tessvik\0H\xD6ST\0", 13));
    const std::uint32_t sid_offset = get_le<std::uint32_t>(record, 44);
    EXPECT_EQ(sid_offset % 4, 0u);
    EXPECT_EQ(get_le<std::uint32_t>(record, 40), 12u);
    EXPECT_EQ(get_le<std::uint32_t>(record, 36), sid_offset + 12);
    EXPECT_EQ(get_le<std::uint32_t>(record, 48), 5u);
    EXPECT_EQ(record[get_le<std::uint32_t>(record, 52) + 4], 5);

    LogEvent back = parse_event_record(record, RecordText::kAnsi);
    EXPECT_EQ(back.source, "Tessvik");
    EXPECT_EQ(back.computer, "H\u00d6ST");
    EXPECT_EQ(back.strings, (std::vector<std::string>{"Port \u00e9?", ""}));
    EXPECT_EQ(back.data, event.data);
    EXPECT_EQ(back.event_id, event.event_id);
    EXPECT_EQ(back.event_category, 2);
    EXPECT_EQ(back.time_written, event.time_written);
}

}  // namespace
}  // namespace zivirozo::logs
