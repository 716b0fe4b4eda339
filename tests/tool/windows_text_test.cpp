// Text on its way to a Windows console: UTF-8 to the UTF-16 of the wide API,
// one write at a time, whatever the writes cut.
#include <gtest/gtest.h>

#include "windows/console_text.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::cli {
using namespace zivirozo::logs;
namespace {

// The expected pair for U+1F600 is worked out from 0x1F600 - 0x10000 = 0xF600: its upper ten bits,
// 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00. The last case ends on a lead byte with
// nothing after it, which becomes one U+FFFD.
TEST(WideText, ConvertsWithSurrogatePairsAndReplacesWhatIsBroken) {
    const struct {
        const char* utf8;
        std::u16string utf16;
    } cases[] = {
        {"C:\\Donn\u00e9es \u00ff\\Syst\u00e8me Jos\u00e9 \u20ac.bin",
         u"C:\\Donn\u00e9es \u00ff\\Syst\u00e8me Jos\u00e9 \u20ac.bin"},
        {"\u03a3\u03cd\u03c3\u03c4\u03b7\u03bc\u03b1 \u65e5\u5fd7",
         u"\u03a3\u03cd\u03c3\u03c4\u03b7\u03bc\u03b1 \u65e5\u5fd7"},
        {"\U0001F600", std::u16string{0xD83D, 0xDE00}},
        {"a\xC3", u"a\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(utf16_to_utf8(u"Syst\u00e8me \U0001F600"), "Syst\u00e8me \U0001F600");
    // 0xD800 opens a surrogate pair that `b` cannot complete, so it alone is replaced and `b`
    // survives.
    EXPECT_EQ(utf16_to_utf8(std::u16string{u'a', 0xD800, u'b'}),
              "a\uFFFD"
              "b");
}

// Every way of cutting the text into three writes gives what one write gives.
TEST(ConsoleText, Utf8CutAnywhereShowsAsWhenWrittenWhole) {
    const std::string texts[] = {
        "Syst\u00e8me Jos\u00e9 \u20ac\r\n",
        "\u65e5\u5fd7 \U0001F600 \u03a3",
        "broken \xE2\x82 then \xC3(\xF0\x9F\x98 end \xFF",
    };
    for (const std::string& text : texts) {
        const std::u16string whole = utf8_to_utf16(text);
        // Both bounds include the ends of the text, so empty writes are covered too: first =
        // second = 0 gives two empty writes and then the whole text.
        for (std::size_t first = 0; first <= text.size(); ++first) {
            for (std::size_t second = first; second <= text.size(); ++second) {
                ConsoleText console(ConsoleEncoding::kUtf8);
                std::u16string shown;
                console.append(text.substr(0, first), shown);
                console.append(text.substr(first, second - first), shown);
                console.append(text.substr(second), shown);
                console.finish(shown);
                ASSERT_EQ(shown, whole) << text << " cut at " << first << " and " << second;
            }
        }
    }
}

TEST(ConsoleText, HoldsAnUnfinishedSequenceUntilItEndsOrTheTextDoes) {
    ConsoleText console(ConsoleEncoding::kUtf8);
    std::u16string shown;
    // E2 82 are the first two of the three bytes of U+20AC, so only `a` may appear until AC
    // arrives.
    console.append("a\xE2\x82", shown);
    EXPECT_EQ(shown, u"a");
    console.append("\xAC", shown);
    EXPECT_EQ(shown, u"a\u20ac");
    // The text ends two bytes into a four-byte sequence; finish gives one U+FFFD for each held
    // byte.
    console.append("b\xF0\x9F", shown);
    console.finish(shown);
    EXPECT_EQ(shown, u"a\u20acb\uFFFD\uFFFD");
}

TEST(ConsoleText, ShowsTheLibrarysWindows1252Bytes) {
    ConsoleText console(ConsoleEncoding::kCp1252);
    std::u16string shown;
    // 0x80 and 0x9F map to U+20AC and U+0178, while 0xE8 and 0xFF keep their value as code point.
    console.append("\x80 Syst\xE8me \x9F\xFF\r\n", shown);
    console.finish(shown);
    EXPECT_EQ(shown, u"\u20ac Syst\u00e8me \u0178\u00ff\r\n");
}

}  // namespace
}  // namespace zivirozo::cli
