/*
 * Keeps one constant table of options for the command line, the keywords and the fleet front, and
 * turns given values into a RunOptions. run_options_from walks the table, has value_error check a
 * value by its row's kind and only then calls the row's setter, so the setters parse again without
 * testing. Rows that can't repeat go first, then the time window is compared, then the repeatable
 * rows, where a new alias is held against those before it. A refusal leaves as an OptionError
 * naming the option as the caller's front spells it.
 */
#include "zivirozo/logs/options.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/filters.h"

namespace zivirozo::logs {
namespace {

using namespace option_front;
constexpr unsigned kEveryFront = kCommandLine | kKeywords | kFleet;

constexpr std::string_view kInput = "Input";
constexpr std::string_view kOutput = "Output";
constexpr std::string_view kFilters = "Filters (decoded events, JSON and summary alike)";
constexpr std::string_view kOverview = "Overview";
constexpr std::string_view kPipelines = "Log pipelines (JSON Lines events, as shippers send them)";

constexpr std::string_view kFamilyChoices[] = {"halvoren", "tessvik"};
constexpr std::string_view kFormatChoices[] = {"text", "json"};
// In the order of DuplicatesPolicy.
constexpr std::string_view kDuplicatesChoices[] = {"across", "within", "off"};
constexpr unsigned kMostJobs = 256;

// Setters of a checked value.
void set_all(RunOptions& run, std::string_view) {
    run.all = true;
}
void set_keep_duplicates(RunOptions& run, std::string_view) {
    run.keep_duplicates = true;
}
// The index of the matching name becomes the enum's value: "within" stands at 1 and gives the
// policy of value 1, so the two lists must be reordered together. A value that matches no name
// leaves run.duplicates as it was.
void set_duplicates(RunOptions& run, std::string_view value) {
    // Checked against the choices, ASCII letters in any case, as every choice is.
    for (std::size_t at = 0; at < std::size(kDuplicatesChoices); ++at)
        if (same_source(kDuplicatesChoices[at], value))
            run.duplicates = static_cast<DuplicatesPolicy>(at);
}
// The result is dereferenced untested because refused_record_id has already parsed the same text
// with the same function.
void set_after_record(RunOptions& run, std::string_view value) {
    run.after_record = *parse_record_id(value);
}
void set_summary(RunOptions& run, std::string_view) {
    run.summary = true;
}
// refused_count has let only 1 to kMostJobs through, so neither the end pointer nor the cast needs
// a test here. Base 0 must stay the same as in parse_count: "0x10" is 16 jobs and "010" is 8 in
// both.
void set_jobs(RunOptions& run, std::string_view value) {
    run.jobs = static_cast<unsigned>(std::strtoull(std::string(value).c_str(), nullptr, 0));
}
void set_since(RunOptions& run, std::string_view value) {
    run.filters.since = parse_iso_time(value);
}
// Uses another parser than the lower bound does, since a day or a minute given as the upper bound
// takes in all of it.
void set_until(RunOptions& run, std::string_view value) {
    run.filters.until = parse_iso_time_end(value);
}
void set_adapter(RunOptions& run, std::string_view value) {
    run.filters.adapter = value;
}
void set_computer(RunOptions& run, std::string_view value) {
    run.filters.computer = value;
}
// Stores what family_named returns, not the text as typed, which may be in another letter case.
void set_family(RunOptions& run, std::string_view value) {
    run.filters.family = family_named(value);
}
// Checked against the aliases before it by run_options_from.
void add_alias(RunOptions& run, std::string_view value) {
    // The last '=' divides the two, so a source name may hold one itself: "a=b=Tessvik" gives the
    // source "a=b". refused_alias searches the same way and has made sure that there is one.
    const std::size_t equals = value.rfind('=');
    run.aliases.push_back({std::string(value.substr(0, equals)),
                           std::string(family_named(value.substr(equals + 1)))});
}

// The command line's rows with no keyword and no setter are the tool's own:
// its input, output and pipeline options, listed here for --help's order.
constexpr OptionRow kOptions[] = {
    {.name = "--alias",
     .keyword = "aliases",
     .value_name = "SOURCE=FAMILY",
     .help = "decode SOURCE as Halvoren or Tessvik; repeatable",
     .group = kInput,
     .kind = OptionKind::kAlias,
     .repeatable = true,
     .fronts = kEveryFront,
     .apply = &add_alias},
    {.name = "--live",
     .help = "read this machine's event log named FILE (System) now",
     .group = kInput,
     .kind = OptionKind::kFlag},
    {.name = "--data",
     .value_name = "HEX",
     .help = "decode one data section in hex ('-': stdin)",
     .group = kInput,
     .kind = OptionKind::kText},
    {.name = "--source",
     .value_name = "NAME",
     .help = "source name of the --data event",
     .group = kInput,
     .kind = OptionKind::kText},
    {.name = "--string",
     .value_name = "TEXT",
     .help = "insertion string of the --data event",
     .group = kInput,
     .kind = OptionKind::kText,
     .repeatable = true},
    {.name = "--event-id",
     .value_name = "N",
     .help = "event ID of the --data event (0xC004000B)",
     .group = kInput,
     .kind = OptionKind::kEventId},
    {.name = "--format",
     .value_name = "text|json",
     .help = "text, or json for JSON Lines",
     .group = kOutput,
     .kind = OptionKind::kChoice,
     .choices = kFormatChoices},
    {.name = "--all",
     .keyword = "all",
     .help = "also list the records not decoded",
     .group = kOutput,
     .kind = OptionKind::kFlag,
     .fronts = kCommandLine | kKeywords,
     .apply = &set_all},
    {.name = "--crlf",
     .help = "the library's bytes: CRLF, Windows-1252",
     .group = kOutput,
     .kind = OptionKind::kFlag},
    {.name = "--quiet",
     .short_name = "-q",
     .help = "no counts, notes or progress bar",
     .group = kOutput,
     .kind = OptionKind::kFlag},
    {.name = "--keep-duplicates",
     .keyword = "keep_duplicates",
     .help = "list an event read again (a log given twice)",
     .group = kOutput,
     .kind = OptionKind::kFlag,
     .fronts = kCommandLine | kKeywords,
     .apply = &set_keep_duplicates},
    {.name = "--duplicates",
     .keyword = "duplicates",
     .value_name = "across|within|off",
     .help = "look for an event read before across inputs, within each, or not at all",
     .group = kOutput,
     .kind = OptionKind::kChoice,
     .fronts = kKeywords,
     .choices = kDuplicatesChoices,
     .apply = &set_duplicates},
    {.name = "--after-record",
     .keyword = "after_record",
     .value_name = "ID",
     .help = "read on after the record ID, as a follower of a growing log does",
     .group = kInput,
     .kind = OptionKind::kRecordId,
     .fronts = kKeywords,
     .apply = &set_after_record},
    {.name = "--jobs",
     .short_name = "-j",
     .keyword = "jobs",
     .value_name = "N",
     .help = "read .evtx chunks on N threads (the cores)",
     .group = kOutput,
     .kind = OptionKind::kCount,
     .fronts = kCommandLine | kKeywords,
     .apply = &set_jobs},
    {.name = "--since",
     .keyword = "since",
     .value_name = "TIME",
     .help = "at or after TIME (ISO 8601, UTC by default)",
     .group = kFilters,
     .kind = OptionKind::kTime,
     .fronts = kEveryFront,
     .apply = &set_since},
    {.name = "--until",
     .keyword = "until",
     .value_name = "TIME",
     .help = "at or before TIME; a day or minute: all of it",
     .group = kFilters,
     .kind = OptionKind::kTimeEnd,
     .fronts = kEveryFront,
     .apply = &set_until},
    {.name = "--adapter",
     .keyword = "adapter",
     .value_name = "NAME",
     .help = "adapter NAME (whole; * and ? match)",
     .group = kFilters,
     .kind = OptionKind::kText,
     .fronts = kEveryFront,
     .apply = &set_adapter},
    {.name = "--computer",
     .keyword = "computer",
     .value_name = "NAME",
     .help = "computer NAME (whole; * and ? match)",
     .group = kFilters,
     .kind = OptionKind::kText,
     .fronts = kEveryFront,
     .apply = &set_computer},
    {.name = "--family",
     .keyword = "family",
     .value_name = "halvoren|tessvik",
     .help = "one adapter family",
     .group = kFilters,
     .kind = OptionKind::kChoice,
     .fronts = kEveryFront,
     .choices = kFamilyChoices,
     .apply = &set_family},
    {.name = "--summary",
     .help = "count each adapter's events (--all: and list)",
     .group = kOverview,
     .kind = OptionKind::kFlag,
     .apply = &set_summary},
    {.name = "--filter",
     .help = "stdin to stdout, adapter events given a \"zivirozo\" object",
     .group = kPipelines,
     .kind = OptionKind::kFlag},
    {.name = "--field",
     .value_name = "NAME=PATH",
     .help = "where --filter finds a field: source, event-id, qualifiers, data, strings, "
             "record, computer, time, xml (default: ECS, winlog.*)",
     .group = kPipelines,
     .kind = OptionKind::kText,
     .repeatable = true},
};

// A count as the command line has always read one: what strtoull reads with
// base 0 (decimal, 0x hexadecimal, 0 octal), all of the text, in 32 bits.
std::optional<unsigned> parse_count(std::string_view text) {
    // For an empty text strtoull leaves `end` at the start, which is also the end, so the test
    // below would take it as 0.
    if (text.empty()) return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    const unsigned long long value = std::strtoull(copy.c_str(), &end, 0);
    // The first test refuses text left over, as the "x" of "8x". The second refuses what 32 bits
    // can't hold: 4294967296 would be cast to 0, which differs from the value read. An overflow in
    // strtoull gives its largest value and fails there too.
    if (end != copy.c_str() + copy.size() || static_cast<unsigned>(value) != value)
        return std::nullopt;
    return static_cast<unsigned>(value);
}

bool is_choice(const OptionRow& row, std::string_view value) {
    return std::any_of(row.choices.begin(), row.choices.end(),
                       [&](std::string_view choice) { return same_source(choice, value); });
}

std::string choices_text(const OptionRow& row) {
    // Appended piece by piece: GCC 12 at -O3 takes "," + std::string for an
    // overlapping copy (-Wrestrict).
    std::string text = "{";
    for (const std::string_view choice : row.choices) {
        // A size above 1 means that a choice already follows the brace, so the comma goes only
        // between choices: "{text,json}".
        if (text.size() > 1) text += ',';
        text += choice;
    }
    text += '}';
    return text;
}

// Why each kind of value refuses one; empty when it takes it.
std::string takes_any(const OptionRow&, std::string_view) {
    return {};
}

std::string refused_choice(const OptionRow& row, std::string_view value) {
    return is_choice(row, value) ? std::string()
                                 : std::string(value) + " not in " + choices_text(row);
}

// Serves both ends of the window, which differ in their setters only.
std::string refused_time(const OptionRow&, std::string_view value) {
    return parse_iso_time(value)
               ? std::string()
               : "not an ISO 8601 time (2024-03-01T08:00:00Z): " + std::string(value);
}

// Wants a last '=' that isn't the first character and a known family after it, so "=Tessvik" and a
// bare source name are both refused. add_alias relies on all of this.
std::string refused_alias(const OptionRow&, std::string_view value) {
    const std::size_t equals = value.rfind('=');
    return equals != std::string_view::npos && equals != 0 &&
                   !family_named(value.substr(equals + 1)).empty()
               ? std::string()
               : "expected SOURCE=Halvoren or SOURCE=Tessvik, got " + std::string(value);
}

// Text that is no number gets the same message as a number out of range, such as 0 or 257.
std::string refused_count(const OptionRow&, std::string_view value) {
    const auto count = parse_count(value);
    return count && *count >= 1 && *count <= kMostJobs
               ? std::string()
               : "Value " + std::string(value) + " not in range 1 to " + std::to_string(kMostJobs);
}

std::string refused_record_id(const OptionRow&, std::string_view value) {
    return parse_record_id(value) ? std::string() : "not a record id: " + std::string(value);
}

std::string refused_event_id(const OptionRow&, std::string_view value) {
    return parse_event_id(value) ? std::string() : "not a 32-bit number: " + std::string(value);
}

// Ties a kind of value to the function that gives the reason for refusing one, or an empty string
// when it is accepted.
struct KindCheck {
    OptionKind kind;
    std::string (*refused)(const OptionRow& row, std::string_view value);
};

// A kind without a row here is accepted unchecked, because value_error then falls through to its
// empty answer. A new kind whose setter dereferences a parsed value needs its row first.
constexpr KindCheck kKindChecks[] = {
    {OptionKind::kFlag, &takes_any},
    {OptionKind::kText, &takes_any},
    {OptionKind::kChoice, &refused_choice},
    {OptionKind::kTime, &refused_time},
    {OptionKind::kTimeEnd, &refused_time},
    {OptionKind::kAlias, &refused_alias},
    {OptionKind::kCount, &refused_count},
    {OptionKind::kEventId, &refused_event_id},
    {OptionKind::kRecordId, &refused_record_id},
};

}  // namespace

std::span<const OptionRow> option_table() {
    return kOptions;
}

// "--jobs", "-j" and "jobs" find the same row. The tests for empty keep an empty name from
// matching a row that has no short name or no keyword. The pointer is into the constant table and
// stays valid; null means that no row has the name.
const OptionRow* find_option(std::string_view name) {
    for (const OptionRow& row : kOptions)
        if (row.name == name || (!row.short_name.empty() && row.short_name == name) ||
            (!row.keyword.empty() && row.keyword == name))
            return &row;
    return nullptr;
}

// A row without a keyword is shown by its command line name even to a caller using keywords.
std::string_view spelled(const OptionRow& row, OptionSpelling spelling) {
    return spelling == OptionSpelling::kKeywords && !row.keyword.empty() ? row.keyword : row.name;
}

// The base class is initialised before the members, so the message is put together while both
// strings still hold their text; the moves come after.
OptionError::OptionError(std::string option, std::string reason)
    : std::invalid_argument(option + ": " + reason),
      option_(std::move(option)),
      reason_(std::move(reason)) {}

std::string value_error(const OptionRow& row, std::string_view value) {
    for (const KindCheck& check : kKindChecks)
        if (check.kind == row.kind) return check.refused(row, value);
    return {};
}

// Starts from `base`, whose values stay where no option sets them. The outer loops go by the
// table, so the table's order decides which bad value is reported first. Of an option given twice
// that isn't repeatable, both values are checked and the later one overwrites the earlier.
RunOptions run_options_from(std::span<const GivenOption> given, OptionSpelling spelling,
                            RunOptions base) {
    RunOptions run = std::move(base);
    // Throws and so never returns to its caller; the code after a call can count on a value that
    // passed.
    const auto refuse = [&](const OptionRow& row, std::string reason) {
        throw OptionError(std::string(spelled(row, spelling)), std::move(reason));
    };
    const auto apply = [&](const GivenOption& option) {
        std::string why = value_error(*option.row, option.value);
        if (!why.empty()) refuse(*option.row, std::move(why));
        // A row without a setter has its value checked all the same, and the value is left for the
        // caller to use.
        if (option.row->apply != nullptr) option.row->apply(run, option.value);
    };
    const GivenOption* since = nullptr;
    const GivenOption* until = nullptr;
    for (const OptionRow& row : kOptions) {
        if (row.repeatable) continue;
        for (const GivenOption& option : given) {
            // Rows are matched by address, so a GivenOption must point into this table, as the
            // results of option_table and find_option do, and not to a copy of a row.
            if (option.row != &row) continue;
            apply(option);
            if (row.kind == OptionKind::kTime) since = &option;
            if (row.kind == OptionKind::kTimeEnd) until = &option;
        }
    }
    // Both pointers are set only after their values were checked and stored, so the two optionals
    // can be dereferenced. The comparison is of the parsed times: since 2024-03-01T08:00:00Z goes
    // with until 2024-03-01, which reaches to that day's end, while since 2024-03-02 is refused.
    if (since && until && *run.filters.since > *run.filters.until)
        refuse(*since->row, since->value + " is after " +
                                std::string(spelled(*until->row, spelling)) + " " + until->value +
                                ": no event can be in between");
    for (const OptionRow& row : kOptions) {
        if (!row.repeatable) continue;
        for (const GivenOption& option : given) {
            if (option.row != &row) continue;
            // Taken before the setter appends, so that the new alias is compared with those before
            // it, the ones from `base` included, and not with itself.
            const std::size_t earlier = run.aliases.size();
            apply(option);
            // The other repeatable rows add no alias, and back() on a list that may be empty would
            // be undefined.
            if (row.kind != OptionKind::kAlias) continue;
            const Alias& alias = run.aliases.back();
            // Naming a source again with the same family is allowed and just adds another entry;
            // only a different family for it is refused.
            for (std::size_t at = 0; at < earlier; ++at)
                if (same_source(run.aliases[at].source, alias.source) &&
                    run.aliases[at].family != alias.family)
                    refuse(row, "conflicting families for " + alias.source + ": " +
                                    run.aliases[at].family + " and " + alias.family);
        }
    }
    return run;
}

// from_chars knows no "0x", so the prefix is cut off here and the base set by hand: "0xC004000B"
// gives 3221487627. Without the prefix the text is read as decimal, a leading 0 included.
std::optional<std::uint32_t> parse_event_id(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The test for empty also catches a bare "0x", from which nothing is left. The error code
    // covers values over 32 bits, and the end pointer covers text left over, as in "12a".
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Reads decimal digits only, up to 64 bits: "0x10" stops at the x and is refused.
std::optional<std::uint64_t> parse_record_id(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace zivirozo::logs
