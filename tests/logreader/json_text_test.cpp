// The JSON Lines the renderer writes member by member: the same text as
// nlohmann-json's dump() of the same values (the renderer built trees once,
// and scripts read its lines), malformed UTF-8 and escapes included.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "logs/json_text.h"
#include "zivirozo/logs/render.h"

namespace zivirozo::logs {
namespace {

std::string dumped(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string written(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

// Every escape, the UTF-8 forms at their edges, and the malformed ones: a
// stray continuation, overlong forms, surrogates, past U+10FFFF, sequences cut
// short in the middle and at the end.
const std::string_view kStrings[] = {
    "",
    "plain ASCII with \x7f",
    "\"quoted\" \\back\\slash/",
    std::string_view("\x00\x01\x08\x09\x0a\x0b\x0c\x0d\x1f\x20", 10),
    "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbf \xf4\x8f\xbf\xbf",
    "\x80 stray continuation",
    "\xc0\xaf \xc1\xbf \xe0\x80\xaf \xe0\x9f\xbf \xf0\x80\x80\xaf overlong",
    "\xed\xa0\x80 \xed\xbf\xbf surrogates",
    "\xf4\x90\x80\x80 \xf5\x80\x80\x80 \xff\xfe past U+10FFFF",
    "\xe2\x82 cut \xf0\x9f\x98 cut \xc3",
    "\xe2\x28\xa1 \xf0\x28\x8c\x28 broken inside",
    "ends cut \xf0\x9f",
};

TEST(JsonText, StringsAsTheTreeDumpedThem) {
    for (const std::string_view text : kStrings)
        EXPECT_EQ(written(text), dumped(std::string(text))) << "over \"" << text << "\"";
}

// Runs of plain bytes are copied sixteen at a time where the target has
// SSE2: each byte that stops a run, at every offset of a string longer than
// two blocks.
TEST(JsonText, StopsAtEveryByteThatMattersAtEveryOffset) {
    const std::string_view kStops[] = {
        "\"", "\\", std::string_view("\0", 1), "\x1f", "\n", "\x7f", "\xc3\xa9", "\xff", "\x80"};
    for (const std::string_view stop : kStops) {
        for (std::size_t at = 0; at <= 40; ++at) {
            std::string text(40, 'a');
            text.insert(at, stop);
            EXPECT_EQ(written(text), dumped(text)) << "byte " << int(stop[0]) << " at " << at;
        }
    }
}

// Random strings drawn mostly from the bytes that matter: controls, quote,
// backslash, and every byte from 0x7F up.
TEST(JsonText, RandomStringsAsTheTreeDumpedThem) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> byte(0, 255);
    const char kOften[] = {'"', '\\', 'a', '\n', '\x01', '\x7f'};
    std::uniform_int_distribution<std::size_t> often(0, sizeof kOften - 1);
    for (int i = 0; i < 200000; ++i) {
        std::string text(static_cast<std::size_t>(length(random)), '\0');
        for (char& c : text) {
            const int b = byte(random);
            c = b < 64 ? kOften[often(random)] : static_cast<char>(b < 128 ? b + 64 : b);
        }
        ASSERT_EQ(written(text), dumped(text)) << "case " << i;
    }
}

// Written into room made once for the line, a string never takes more than
// json_string_room says, at its worst (every byte a control, or malformed)
// as in the cases above.
TEST(JsonText, StringsFitTheRoomTheyAreGiven) {
    std::vector<std::string> texts(std::begin(kStrings), std::end(kStrings));
    texts.emplace_back(std::string(33, '\x01'));
    texts.emplace_back(std::string(33, '\xff'));
    texts.emplace_back(std::string(33, '\xc3'));
    for (const std::string& text : texts) {
        const std::size_t room = json_string_room(text.size());
        std::string buffer(room + 1, '#');
        const char* end = write_json_string(buffer.data(), text);
        ASSERT_LE(static_cast<std::size_t>(end - buffer.data()), room) << "over \"" << text << "\"";
        EXPECT_EQ(buffer.back(), '#');
        EXPECT_EQ(std::string(static_cast<const char*>(buffer.data()), end), dumped(text))
            << "over \"" << text << "\"";
    }
    EXPECT_EQ(written(std::string(33, '\x01')).size(), json_string_room(33));
}

// The data section's digits, sixteen bytes at a time, held to the byte at a
// time path at every length around the blocks and every alignment, after text
// already in the line.
TEST(JsonText, HexDigitsOfEveryLengthAndAlignmentAsByteByByte) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(300 + 16);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    bytes[0] = 0x00;
    bytes[1] = 0xFF;
    bytes[2] = 0x9A;
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t size = 0; size <= 300; ++size) {
            const std::span<const std::uint8_t> piece(bytes.data() + offset, size);
            std::string fast = "x", plain = "x";
            append_hex_digits(fast, piece);
            append_hex_digits_by_bytes(plain, piece);
            ASSERT_EQ(fast, plain) << "offset " << offset << ", " << size << " bytes";
        }
    }
    std::string known;
    append_hex_digits_by_bytes(known, std::span<const std::uint8_t>(bytes.data(), 3));
    EXPECT_EQ(known, "00ff9a");
}

TEST(JsonText, ObjectsAsTheTreeDumpedThem) {
    std::string line;
    {
        JsonObjectWriter object(line);
        object.null("adapter");
        object.number("count", 18446744073709551615u);
        object.boolean("decoded", false);
        object.strings("none", std::vector<std::string>{});
        object.boolean("recovered", true);
        object.strings("strings", std::vector<std::string>{"a\tb", "\xff"});
        object.raw("time") += "\"2024-03-01T08:09:13Z\"";
        object.number("zero", 0);
        object.number(std::string(70, 'z'), 7);  // a name longer than the writer lays out at once
        object.boolean(std::string(71, 'z'), true);
        object.end();
    }
    nlohmann::json tree;
    tree["adapter"] = nullptr;
    tree["count"] = 18446744073709551615u;
    tree["decoded"] = false;
    tree["none"] = nlohmann::json::array();
    tree["recovered"] = true;
    tree["strings"] = std::vector<std::string>{"a\tb", "\xff"};
    tree["time"] = "2024-03-01T08:09:13Z";
    tree["zero"] = 0u;
    tree[std::string(70, 'z')] = 7u;
    tree[std::string(71, 'z')] = true;
    EXPECT_EQ(line, dumped(tree));
}

// The renderers write times digit by digit, the date worked out once a day:
// they read as format_time() gives them, at the FILETIME epoch, the ends of
// four-digit years and past them, on each side of midnight and of a minute,
// and in a log whose times go back as well as forward (one renderer for them
// all).
TEST(JsonText, TimesAsFormatTimeGivesThem) {
    const std::int64_t kSeconds[] = {
        -11644473600,  // 1601-01-01, an .evtx time of zero
        -62135596800,  // 0001-01-01
        -1,
        0,
        1709280553,
        1709251199,
        1709251200,
        86399,
        86400,
        -86400,
        -86401,
        253402300799,  // 9999-12-31T23:59:59
        253402300800,  // 10000-01-01
        1709280553,
        -62135596801,
        // Past the day table's reach, and the ends of the type: the longest text.
        (std::int64_t{1} << 50) + 1,
        -(std::int64_t{1} << 50) - 1,
        INT64_MIN,
        INT64_MAX - 61,
    };
    StringSink json, text;
    const auto json_renderer = make_renderer(OutputFormat::kJson, false, json);
    const auto text_renderer = make_renderer(OutputFormat::kText, false, text);
    // The time written as long after as the next minute, the same second, the
    // next, and the last of the minute or past it: the minute of the time
    // before is kept.
    for (const std::int64_t later : {61, 0, 1, 59, 60})
        for (const std::int64_t seconds : kSeconds) {
            LogEvent event;
            event.time_generated = seconds;
            event.time_written = seconds + later;
            json.text().clear();
            text.text().clear();
            json_renderer->not_decoded({"log.evtx", event, false, {}, {}, nullptr});
            text_renderer->not_decoded({"log.evtx", event, false, {}, {}, nullptr});
            EXPECT_NE(json.text().find("\"time\":\"" + format_time(seconds, true) + "\""),
                      std::string::npos)
                << json.text();
            EXPECT_NE(
                json.text().find("\"time_written\":\"" + format_time(seconds + later, true) + "\""),
                std::string::npos)
                << json.text();
            EXPECT_EQ(text.text().rfind("Record 0, " + format_time(seconds, false) + ", ", 0), 0u)
                << text.text();
        }
}

}  // namespace
}  // namespace zivirozo::logs
