// The option table's rules, which every front's options go through: each
// value's form, since against until, aliases against each other, and the
// words of each refusal as the front spells its options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zivirozo/logs/options.h"

namespace zivirozo::logs {
namespace {

using Words = std::vector<std::pair<std::string, std::string>>;

// Each name is looked up with find_option, which takes the long, short and keyword forms alike,
// and its row is paired with the value in the order given before run_options_from reads them all.
// The default spelling suits the tests of accepted values, which therefore may mix "--all" with
// "computer". An OptionError is left to pass through, since refusal() depends on catching it.
RunOptions parsed(const Words& words, OptionSpelling spelling = OptionSpelling::kCommandLine) {
    std::vector<GivenOption> given;
    for (const auto& [name, value] : words) {
        const OptionRow* row = find_option(name);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns RunOptions. The null row is then skipped below.
        EXPECT_NE(row, nullptr) << name;
        if (row) given.push_back({row, value});
    }
    return run_options_from(given, spelling);
}

// Gives the full text of the OptionError that parsed() lets through, so that a case compares
// option name and reason in one string.
std::string refusal(const Words& words, OptionSpelling spelling) {
    try {
        parsed(words, spelling);
    } catch (const OptionError& error) {
        // what() has to be exactly the two parts joined by ": ", so a caller may show the whole or
        // put the parts together itself.
        EXPECT_EQ(std::string(error.what()), error.option() + ": " + error.reason());
        return error.what();
    }
    // Equals none of the expected refusals, so a bad value that gets through fails its case with a
    // readable word.
    return "(taken)";
}

TEST(RunOptionsTest, RefusesEachBadValueInTheToolsWords) {
    constexpr auto kTool = OptionSpelling::kCommandLine;
    constexpr auto kKeywords = OptionSpelling::kKeywords;
    // Messages are compared whole, so an empty value leaves the text ending in a space, and the
    // blank after "Halvoren " stays visible. Zones count in the order check: 10:00:00+01:00 is
    // 09:00:00Z, one second after 08:59:59Z. The option is named by the front's main spelling, not
    // as typed: "-j" is refused as "--jobs". 4294967297 is 2^32 + 1, which would pass as 1 if it
    // were cut to 32 bits before the range check.
    const struct {
        Words words;
        OptionSpelling spelling;
        std::string refused;
    } cases[] = {
        {{{"--since", "yesterday"}},
         kTool,
         "--since: not an ISO 8601 time (2024-03-01T08:00:00Z): yesterday"},
        {{{"until", "2024-13-01"}},
         kKeywords,
         "until: not an ISO 8601 time (2024-03-01T08:00:00Z): 2024-13-01"},
        {{{"--since", ""}}, kTool, "--since: not an ISO 8601 time (2024-03-01T08:00:00Z): "},
        // --until takes all of the minute it names, which still ends before --since.
        {{{"--since", "2024-03-02"}, {"--until", "2024-03-01T23:59"}},
         kTool,
         "--since: 2024-03-02 is after --until 2024-03-01T23:59: no event can be in between"},
        {{{"since", "2024-03-01T10:00:00+01:00"}, {"until", "2024-03-01T08:59:59Z"}},
         kKeywords,
         "since: 2024-03-01T10:00:00+01:00 is after until 2024-03-01T08:59:59Z: no event can be "
         "in between"},
        {{{"--family", "quorbel"}}, kTool, "--family: quorbel not in {halvoren,tessvik}"},
        {{{"family", "Halvoren "}}, kKeywords, "family: Halvoren  not in {halvoren,tessvik}"},
        {{{"--alias", "x=y"}},
         kTool,
         "--alias: expected SOURCE=Halvoren or SOURCE=Tessvik, got x=y"},
        {{{"aliases", "=Tessvik"}},
         kKeywords,
         "aliases: expected SOURCE=Halvoren or SOURCE=Tessvik, got =Tessvik"},
        {{{"--alias", "Tessvik"}},
         kTool,
         "--alias: expected SOURCE=Halvoren or SOURCE=Tessvik, got Tessvik"},
        // Sources compare in any case, as the event log compares them.
        {{{"--alias", "disk=Halvoren"}, {"--alias", "DISK=tessvik"}},
         kTool,
         "--alias: conflicting families for DISK: Halvoren and Tessvik"},
        {{{"aliases", "disk=Halvoren"}, {"aliases", "Disk=Tessvik"}},
         kKeywords,
         "aliases: conflicting families for Disk: Halvoren and Tessvik"},
        {{{"--jobs", "0"}}, kTool, "--jobs: Value 0 not in range 1 to 256"},
        {{{"-j", "257"}}, kTool, "--jobs: Value 257 not in range 1 to 256"},
        {{{"jobs", "-1"}}, kKeywords, "jobs: Value -1 not in range 1 to 256"},
        {{{"--jobs", "1.5"}}, kTool, "--jobs: Value 1.5 not in range 1 to 256"},
        {{{"--jobs", "4294967297"}}, kTool, "--jobs: Value 4294967297 not in range 1 to 256"},
        // The single values are checked before the aliases, whatever the order given.
        {{{"--alias", "x=y"}, {"--since", "soon"}},
         kTool,
         "--since: not an ISO 8601 time (2024-03-01T08:00:00Z): soon"},
    };
    for (const auto& c : cases) {
        // Lists the options as given, each value in quotes so that empty values and trailing
        // spaces can be seen when a case fails.
        std::string shown;
        for (const auto& [name, value] : c.words) shown += " " + name + " '" + value + "'";
        EXPECT_EQ(refusal(c.words, c.spelling), c.refused) << shown;
    }
}

TEST(RunOptionsTest, SetsWhatEachValueMeans) {
    // 2024-03-01T00:00:00Z
    constexpr std::int64_t kDay = 1709251200;
    // 09:00 at +01:00 is 08:00 UTC, hence kDay plus eight hours. The bare date given as until runs
    // to its last second, 86400 - 1 after midnight.
    const RunOptions times =
        parsed({{"--since", "2024-03-01T09:00:00+01:00"}, {"--until", "2024-03-01"}});
    EXPECT_EQ(times.filters.since, kDay + 8 * 3600);
    EXPECT_EQ(times.filters.until, kDay + 86399);  // all of the day
    // A time without a zone is read as UTC, and one without seconds covers its minute: 08:00 as
    // until ends at 08:00:59.
    EXPECT_EQ(parsed({{"--until", "2024-03-01T08:00"}}).filters.until, kDay + 8 * 3600 + 59);
    // The same minute at both ends is accepted: since starts at 08:00:00 and until ends at
    // 08:00:59, so the range is not empty.
    EXPECT_EQ(
        parsed({{"--since", "2024-03-01T08:00"}, {"--until", "2024-03-01T08:00"}}).filters.until,
        kDay + 8 * 3600 + 59);

    // The choice matches in any case, but the filter holds the table's own spelling.
    EXPECT_EQ(parsed({{"--family", "TESSVIK"}}).filters.family, "Tessvik");
    // The first and third name one source in different case with the same family. That is no
    // conflict, and the repeat is kept as an entry of its own, which makes three.
    const RunOptions aliases = parsed({{"--alias", "HalvorenFC=halvoren"},
                                       {"--alias", "a=b=Tessvik"},
                                       {"--alias", "halvorenfc=Halvoren"}});
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(aliases.aliases.size(), 3u);
    EXPECT_EQ(aliases.aliases[0].source, "HalvorenFC");
    EXPECT_EQ(aliases.aliases[0].family, "Halvoren");
    EXPECT_EQ(aliases.aliases[1].source, "a=b");  // the family follows the last '='
    EXPECT_EQ(aliases.aliases[1].family, "Tessvik");

    // Counts as the command line has always read them: 0x hexadecimal, 0 octal.
    const struct {
        std::string text;
        unsigned jobs;
    } counts[] = {{"1", 1}, {"256", 256}, {"0x10", 16}, {"010", 8}, {"+5", 5}};
    // 1 and 256 are the two ends of the allowed range. "010" gives 8, not 10, by its leading zero.
    for (const auto& c : counts) EXPECT_EQ(parsed({{"--jobs", c.text}}).jobs, c.jobs) << c.text;

    // Switches carry no value, so they are given an empty one; being present is what sets them.
    const RunOptions rest = parsed({{"--adapter", "RaidPort?"},
                                    {"computer", "srv-*"},
                                    {"--all", ""},
                                    {"keep_duplicates", ""},
                                    {"--summary", ""}});
    EXPECT_EQ(rest.filters.adapter, "RaidPort?");
    EXPECT_EQ(rest.filters.computer, "srv-*");
    EXPECT_TRUE(rest.all && rest.keep_duplicates && rest.summary);
    // What is not given stays as the base has it.
    RunOptions base;
    // As a given value 0 is refused, but here it comes from the base and no --jobs is given, so it
    // must come through neither checked nor replaced.
    base.jobs = 0;
    EXPECT_EQ(run_options_from({}, OptionSpelling::kCommandLine, base).jobs, 0u);
}

// The whole text must be one number that fits 32 bits: 4294967296 is 2^32, one too many, and "12x"
// is not cut short to 12. 3221487627 is 0xC004000B in decimal, so both forms give the same id.
TEST(RunOptionsTest, ReadsEventIdsInDecimalOrHex) {
    const struct {
        std::string text;
        std::optional<std::uint32_t> id;
    } cases[] = {{"0xC004000B", 0xC004000B},   {"0Xc004000b", 0xC004000B},
                 {"3221487627", 0xC004000B},   {"11", 11},
                 {"0x", std::nullopt},         {"", std::nullopt},
                 {"4294967296", std::nullopt}, {"12x", std::nullopt},
                 {"-1", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(parse_event_id(c.text), c.id) << c.text;
    // value_error gives the reason alone, without the option's name in front.
    EXPECT_EQ(value_error(*find_option("--event-id"), "12x"), "not a 32-bit number: 12x");
}

// A front makes its options from the rows that name it: a row a front
// offers must set something, under the name the front spells.
TEST(RunOptionsTest, EveryOptionAFrontOffersSetsTheRun) {
    for (const OptionRow& row : option_table()) {
        // Compares addresses, not contents: if two rows shared a name, the lookup could return
        // only one of them and the other would fail here.
        EXPECT_EQ(find_option(row.name), &row) << row.name;
        if (!row.short_name.empty()) {
            EXPECT_EQ(find_option(row.short_name), &row) << row.name;
        }
        // Only rows offered to the keyword or fleet fronts are held to this. Other rows may lack
        // an apply function or a keyword.
        if ((row.fronts & (option_front::kKeywords | option_front::kFleet)) != 0) {
            EXPECT_NE(row.apply, nullptr) << row.name;
            EXPECT_FALSE(row.keyword.empty()) << row.name;
        }
        if (!row.keyword.empty()) {
            EXPECT_EQ(find_option(row.keyword), &row) << row.name;
        }
        // Checked both ways: a choice row without choices fails, and so does a row of another kind
        // that lists some.
        EXPECT_EQ(row.kind == OptionKind::kChoice, !row.choices.empty()) << row.name;
    }
}

}  // namespace
}  // namespace zivirozo::logs
