// The UTF-16LE to UTF-8 conversion that every .evtx string goes through: the
// vector path held to the unit-by-unit one, and both to a plain decoder, over
// ASCII runs of every length around the characters that leave them (two- and
// three-byte forms, surrogate pairs split by a block's end, unpaired halves),
// and the same up to a string's first NUL unit in one pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "logs/base/utf16_paths.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {
namespace {

// Code point by code point, straight from the encodings' definitions.
std::string plain_utf8(const std::vector<char16_t>& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        append_code_point_as_utf8(c, out);
    }
    return out;
}

std::vector<std::uint8_t> le_bytes(const std::vector<char16_t>& units) {
    std::vector<std::uint8_t> bytes;
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

struct Path {
    const char* name;
    Utf16ToUtf8Function function;
};

std::vector<Path> paths() {
    std::vector<Path> all = {{"chosen", &utf16_to_utf8}, {"units", &utf16_to_utf8_by_units}};
    if (Utf16ToUtf8Function vectors = utf16_to_utf8_by_vectors())
        all.push_back({"vectors", vectors});
    return all;
}

void expect_every_path(const std::vector<char16_t>& units, const std::string& context) {
    const std::vector<std::uint8_t> bytes = le_bytes(units);
    const std::string expected = plain_utf8(units);
    for (const Path& path : paths()) {
        // Room for 3 bytes a unit and no more, as the callers give.
        std::vector<char> out(3 * units.size() + 1, '\x55');
        char* end = path.function(bytes.data(), units.size(), out.data());
        EXPECT_EQ(std::string(out.data(), end), expected) << path.name << ": " << context;
        EXPECT_EQ(out.back(), '\x55') << path.name << " wrote past its room: " << context;
    }
}

// What leaves an ASCII run, and what a block's end may split.
constexpr char16_t kBreaks[][2] = {
    {0x00E9, 0},       // two bytes
    {0x20AC, 0},       // three bytes
    {0x0080, 0},       // the first unit that is not ASCII
    {0x007F, 0},       // the last that is
    {0xD83D, 0xDE00},  // a surrogate pair
    {0xD83D, 0},       // a high half alone
    {0xDE00, 0},       // a low half alone
    {0xFFFF, 0},
};

TEST(Utf16Text, EveryPathGivesThePlainDecodersBytesAroundEveryBreakAtEveryOffset) {
    for (const auto& piece : kBreaks) {
        for (std::size_t before = 0; before <= 20; ++before) {
            for (std::size_t after = 0; after <= 18; ++after) {
                std::vector<char16_t> units(before, u'a');
                for (const char16_t unit : piece)
                    if (unit != 0) units.push_back(unit);
                for (std::size_t i = 0; i < after; ++i)
                    units.push_back(static_cast<char16_t>(u'A' + i % 26));
                expect_every_path(units, "break " + std::to_string(piece[0]) + " after " +
                                             std::to_string(before) + " units, " +
                                             std::to_string(after) + " after it");
            }
        }
    }
}

TEST(Utf16Text, EveryPathGivesThePlainDecodersBytesForMixedText) {
    std::mt19937 random(40);
    for (int round = 0; round < 400; ++round) {
        std::vector<char16_t> units(random() % 70);
        for (char16_t& unit : units) {
            const unsigned pick = random() % 8;
            // Mostly ASCII, as logs are, with every kind of unit among it.
            unit = pick < 5   ? static_cast<char16_t>(random() % 0x80)
                   : pick < 6 ? static_cast<char16_t>(0xD800 + random() % 0x800)
                              : static_cast<char16_t>(random() % 0x10000);
        }
        expect_every_path(units, "round " + std::to_string(round));
    }
}

TEST(Utf16Text, FindsTheFirstNulUnitAtEveryOffset) {
    for (std::size_t units = 0; units <= 40; ++units) {
        for (std::size_t nul = 0; nul <= units; ++nul) {
            // A NUL byte that is half of another unit does not end the string.
            std::vector<char16_t> text(units, u'\x0100');
            if (nul < units) text[nul] = 0;
            if (nul + 1 < units) text[nul + 1] = 0;  // a second NUL after the first
            const std::vector<std::uint8_t> bytes = le_bytes(text);
            EXPECT_EQ(utf16_units_before_nul(bytes.data(), units), nul)
                << units << " units, NUL at " << nul;
        }
    }
}

struct BeforeNulPath {
    const char* name;
    Utf16BeforeNulFunction function;
};

// The one-pass conversion up to the first NUL unit, on every path, against
// the plain decoder of the units before it.
void expect_every_before_nul_path(const std::vector<char16_t>& units, const std::string& context) {
    std::vector<BeforeNulPath> paths = {{"chosen", &utf16_to_utf8_before_nul},
                                        {"units", &utf16_to_utf8_before_nul_by_units}};
    if (Utf16BeforeNulFunction vectors = utf16_to_utf8_before_nul_by_vectors())
        paths.push_back({"vectors", vectors});
    std::size_t nul = 0;
    while (nul < units.size() && units[nul] != 0) ++nul;
    const std::vector<std::uint8_t> bytes = le_bytes(units);
    const std::string expected =
        plain_utf8(std::vector<char16_t>(units.begin(), units.begin() + static_cast<long>(nul)));
    for (const BeforeNulPath& path : paths) {
        std::vector<char> out(3 * units.size() + 1, '\x55');
        std::size_t taken = 12345;
        char* end = path.function(bytes.data(), units.size(), out.data(), taken);
        EXPECT_EQ(taken, nul) << path.name << ": " << context;
        EXPECT_EQ(std::string(out.data(), end), expected) << path.name << ": " << context;
        EXPECT_EQ(out.back(), '\x55') << path.name << " wrote past its room: " << context;
    }
}

TEST(Utf16Text, EveryPathStopsAtTheFirstNulUnitAroundEveryBreak) {
    for (const auto& piece : kBreaks) {
        for (std::size_t before = 0; before <= 20; ++before) {
            for (std::size_t after = 0; after <= 12; ++after) {
                std::vector<char16_t> units(before, u'a');
                for (const char16_t unit : piece)
                    if (unit != 0) units.push_back(unit);
                // A unit whose low byte is 0 is not a NUL unit.
                for (std::size_t i = 0; i < after; ++i) units.push_back(i % 3 ? u'b' : u'\x0100');
                const std::string context = "break " + std::to_string(piece[0]) + " after " +
                                            std::to_string(before) + " units, " +
                                            std::to_string(after) + " after it";
                expect_every_before_nul_path(units, context + ", no NUL");
                for (std::size_t nul = 0; nul < units.size(); ++nul) {
                    std::vector<char16_t> cut = units;
                    cut[nul] = 0;
                    expect_every_before_nul_path(cut, context + ", NUL at " + std::to_string(nul));
                }
            }
        }
    }
    std::mt19937 random(41);
    for (int round = 0; round < 2000; ++round) {
        std::vector<char16_t> units(random() % 70);
        for (char16_t& unit : units) {
            const unsigned pick = random() % 16;
            unit = pick == 0   ? u'\0'
                   : pick < 10 ? static_cast<char16_t>(1 + random() % 0x7F)
                   : pick < 12 ? static_cast<char16_t>(0xD800 + random() % 0x800)
                               : static_cast<char16_t>(random() % 0x10000);
        }
        expect_every_before_nul_path(units, "round " + std::to_string(round));
    }
}

TEST(Utf16Text, AppendsToWhatTheStringHolds) {
    std::string out = "x=";
    append_utf16le_as_utf8(std::string("c\0a\0f\0\xE9\0", 8), out);
    EXPECT_EQ(out, "x=caf\xC3\xA9");
    append_utf16le_as_utf8(std::string("\x3D\xD8\x00\xDE!", 5), out);  // an odd byte is dropped
    EXPECT_EQ(out, "x=caf\xC3\xA9\xF0\x9F\x98\x80");
    // Texts short and long are converted in different room: both end the same.
    for (const std::size_t units : {85u, 86u, 300u}) {
        std::vector<char16_t> text(units, u'\x20AC');
        const std::vector<std::uint8_t> bytes = le_bytes(text);
        std::string appended = "x=";
        append_utf16le_as_utf8(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), appended);
        EXPECT_EQ(appended, "x=" + plain_utf8(text)) << units << " units";
    }
}

// A record's text appended up to its NUL, from a record longer than the
// stack's room: a pair, or a high half alone, at every place, with the NUL
// nowhere, just before or after it, or far on, reads as the plain decoder's.
TEST(Utf16Text, AppendedBeforeTheNulFromALongRecordAtEveryPlace) {
    constexpr std::size_t kUnits = 270;
    const char16_t pieces[][2] = {{0xD83D, 0xDE00}, {0xD83D, u'b'}, {0x20AC, 0xD83D}};
    for (const auto& piece : pieces) {
        for (std::size_t at = 0; at + 1 < kUnits; ++at) {
            std::vector<char16_t> units(kUnits, u'a');
            units[at] = piece[0];
            units[at + 1] = piece[1];
            for (const std::size_t nul : {kUnits, at, at + 1, at + 2, std::size_t{200}}) {
                std::vector<char16_t> text = units;
                if (nul < kUnits) text[nul] = 0;
                std::size_t before = 0;
                while (before < kUnits && text[before] != 0) ++before;
                const std::vector<std::uint8_t> bytes = le_bytes(text);
                std::string out = "x=";
                EXPECT_EQ(append_utf16_before_nul(bytes.data(), kUnits, out), before)
                    << "piece at " << at << ", NUL at " << nul;
                EXPECT_EQ(out, "x=" + plain_utf8(std::vector<char16_t>(
                                          text.begin(), text.begin() + static_cast<long>(before))))
                    << "piece at " << at << ", NUL at " << nul;
            }
        }
    }
}

}  // namespace
}  // namespace zivirozo::logs
