// File names as the Windows build takes them: patterns it expands itself,
// the order of their matches, and paths too long for the plain file API.
#include <gtest/gtest.h>

#include "logs/base/windows/long_path.h"
#include "windows/name_pattern.h"

namespace zivirozo::cli {
using namespace zivirozo::logs;
namespace {

// Table-driven checks for three pieces: matching a name against a pattern, splitting a typed path
// into folder and name, and choosing the form of a long path. The pattern tests pass UTF-8 strings
// and the long-path test UTF-16 ones. Nothing here touches the disk, since the candidate names are
// handed to paths_matching as a list. Each table loop uses EXPECT, so a failing row is reported
// and the remaining rows still run.
TEST(NamePattern, MatchesLongNamesWithoutCase) {
    const struct {
        const char* pattern;
        const char* name;
        // A star may match nothing, but two literals can't share one character, so "a*a" rejects
        // "a". Each question mark needs exactly one character, and "*.*" accepts a name without a
        // dot.
        bool matches;
    } cases[] = {
        {"*.evtx", "System.evtx", true},
        {"*.evt", "System.evtx", false},  // the short-name match Windows itself would make
        {"*.EVTX", "system.evtx", true},
        {"*.bin", "a.bin.txt", false},
        {"*.*", "README", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},
        {"a*a", "a", false},
        {"log??.bin", "log1.bin", false},
        {"Syst?me*.bin", "Syst\u00e8me Jos\u00e9 \u20ac.bin", true},
        {"\u00e9*", "\u00c9t\u00e9.bin", true},
        {"\u03c3\u03cd\u03c3\u03c4\u03b7\u03bc\u03b1*",
         "\u03a3\u038e\u03a3\u03a4\u0397\u039c\u0391.evtx", true},
        {"\u0441\u0438\u0441\u0442\u0435\u043c\u0430.*",
         "\u0421\u0418\u0421\u0422\u0415\u041c\u0410.evt", true},
        {"\u0142*", "\u0141\u00f3d\u017a.bin", true},
        {"\u65e5\u5fd7?.evtx", "\u65e5\u5fd71.evtx", true},
        {"?.bin", "\U0001F600.bin", true},  // one character, two UTF-16 units
    };
    for (const auto& c : cases)
        EXPECT_EQ(matches_pattern(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

// The cut falls after the last backslash, or after the drive colon when there is none. The
// separator stays in the folder, so folder plus name gives back the typed text, mixed slashes
// included.
TEST(NamePattern, SplitsTheFolderAsTyped) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"C:\\logs\\*.evtx", "C:\\logs\\", "*.evtx"},
        {"C:*.evt", "C:", "*.evt"},
        {"*.bin", "", "*.bin"},
        {"logs/2024\\*.bin", "logs/2024\\", "*.bin"},
        {"\\\\server\\share\\Sys*", "\\\\server\\share\\", "Sys*"},
    };
    for (const auto& c : cases) {
        const PathParts parts = split_path(c.path);
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
    }
}

TEST(NamePattern, ListsTheMatchesInNameOrderUnderTheTypedFolder) {
    const std::string folder = "C:\\Donn\u00e9es \u00ff\\";
    const std::vector<std::string> names = {"c.bin",      "\u00e9.bin", "b.evtx", "B.bin", "Z.bin",
                                            "\u00c9.bin", "a.bin",      "10.bin", "2.bin"};
    // Case is ignored first, which puts "B.bin" between "a.bin" and "c.bin". Digits compare as
    // characters, so "10" precedes "2". The two accented names differ only in case, and the
    // capital comes first although the input lists it second.
    const std::vector<std::string> expected = {
        folder + "10.bin", folder + "2.bin", folder + "a.bin",      folder + "B.bin",
        folder + "c.bin",  folder + "Z.bin", folder + "\u00c9.bin", folder + "\u00e9.bin"};
    EXPECT_EQ(paths_matching(folder + "*.BIN", names), expected);
    EXPECT_TRUE(paths_matching(folder + "*.evt", names).empty());
}

TEST(LongPath, TakesTheExtendedFormOnlyPastMaxPath) {
    // The drive prefix takes 3 units, so this path is exactly kLongestShortPath units long and
    // must come back unchanged; one more unit brings the prefix.
    const std::u16string longest_short = u"C:\\" + std::u16string(kLongestShortPath - 3, u'x');
    const std::u16string too_long = longest_short + u"y";
    // For a share, substr(2) drops the two leading backslashes, which the UNC prefix replaces.
    const std::u16string share = u"\\\\server\\share\\" + std::u16string(300, u'\u00e9');
    const struct {
        std::u16string full_path;
        std::u16string expected;
    } cases[] = {
        {u"C:\\logs\\System.evtx", u"C:\\logs\\System.evtx"},
        {longest_short, longest_short},
        {too_long, u"\\\\?\\" + too_long},
        {share, u"\\\\?\\UNC\\" + share.substr(2)},
        {u"\\\\?\\" + too_long, u"\\\\?\\" + too_long},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extended_length_path(c.full_path), c.expected) << c.full_path.size() << " units";
}

}  // namespace
}  // namespace zivirozo::cli
