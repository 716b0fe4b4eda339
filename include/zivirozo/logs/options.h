/// @file options.h
/// @brief The options of a run, in one table that every front makes its own options
/// from: the tool's command line, the Python package's keyword arguments, the
/// fleet command's arguments. Each row names the option as each front spells
/// it, says what it does in one line, and how its value is checked and set
/// into RunOptions; the rules between options (since after until, aliases
/// that conflict) are checked here too, so that every front refuses the same
/// values with the same words.
#pragma once

#include "zivirozo/logs/export.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "zivirozo/logs/run.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// The fronts that offer an option, as bits of OptionRow::fronts.
namespace option_front {
inline constexpr unsigned kCommandLine = 1;  ///< the tool zivirozo
inline constexpr unsigned kKeywords = 2;     ///< the Python package's keyword arguments
inline constexpr unsigned kFleet = 4;        ///< zivirozo-fleet's arguments
}  // namespace option_front

/// What an option's value is, and so how it is checked.
enum class OptionKind {
    kFlag,      ///< no value: given is on
    kText,      ///< any text
    kChoice,    ///< one of the row's choices, ASCII letters in any case
    kTime,      ///< ISO 8601, UTC unless an offset is given: the first second it names
    kTimeEnd,   ///< the same, the last second it names (a day or a minute: all of it)
    kAlias,     ///< SOURCE=FAMILY, the family in any case
    kCount,     ///< a number from 1 to 256, decimal, 0x hexadecimal or 0 octal
    kEventId,   ///< a 32-bit number, decimal or 0x hexadecimal
    kRecordId,  ///< a record id: a 64-bit number, decimal
};

/// Spells option names in messages: "--since" on a command line, "since" as
/// a keyword argument.
enum class OptionSpelling { kCommandLine, kKeywords };

/// One option of the table: its names, its help, its kind and what it sets.
struct OptionRow {
    std::string_view name = {};           ///< "--jobs", as the command line spells it
    std::string_view short_name = {};     ///< "-j"; empty for none
    std::string_view keyword = {};        ///< "jobs", as keyword arguments spell it; empty for none
    std::string_view value_name = {};     ///< "N", as the help shows the value; empty for a flag
    std::string_view help = {};           ///< the one line of help
    std::string_view group = {};          ///< the help's heading it is listed under
    OptionKind kind = OptionKind::kFlag;  ///< how its value is checked
    bool repeatable = false;              ///< given more than once, each value counts
    unsigned fronts = option_front::kCommandLine;    ///< option_front bits
    std::span<const std::string_view> choices = {};  ///< a kChoice's values, in the help's case
    /// Sets a checked value into the run's options; null for an option of
    /// the tool's own (its input, output and pipeline options), which sets
    /// no RunOptions.
    void (*apply)(RunOptions& run, std::string_view value) = nullptr;
};

/// Every option, in the order the tool's --help lists them.
std::span<const OptionRow> option_table();

/// The row named `name` ("--since", "-j") or keyword-named `name` ("since");
/// null for none.
const OptionRow* find_option(std::string_view name);

/// The row's name as `spelling` spells it.
std::string_view spelled(const OptionRow& row, OptionSpelling spelling);

/// A value refused: the option as the front spells it, and why. A value: the
/// two texts are all it holds, each read through its accessor below, and it
/// copies as exceptions must.
class OptionError : public std::invalid_argument {
  public:
    /// `option` refused for `reason`.
    OptionError(std::string option, std::string reason);
    /// The option refused, as the front spells it: "--since", "since".
    const std::string& option() const { return option_; }
    /// Why: "not an ISO 8601 time (2024-03-01T08:00:00Z): yesterday". what()
    /// is the two as the tool says them: "--since: not an ISO 8601 ...".
    const std::string& reason() const { return reason_; }

  private:
    std::string option_;
    std::string reason_;
};

/// Why `value` is not one the row takes ("Value 0 not in range 1 to 256");
/// empty when it is. Rules between values are not checked here.
std::string value_error(const OptionRow& row, std::string_view value);

/// One value a front was given for a row; a flag is given with an empty value.
struct GivenOption {
    const OptionRow* row;  ///< the option
    std::string value;     ///< its value as given
};

/// The run's options from what a front was given, on top of `base`. Each value is checked by its
/// row, the single values first in the table's order, then since against
/// until, then the repeated values (aliases against each other). Throws
/// OptionError, spelled as `spelling`, at the first refused.
RunOptions run_options_from(std::span<const GivenOption> given, OptionSpelling spelling,
                            RunOptions base = {});

/// An event ID as --event-id takes it: decimal, or hexadecimal with 0x.
std::optional<std::uint32_t> parse_event_id(std::string_view text);
/// A record id as after_record takes it: decimal, 0 to 2^64 - 1.
std::optional<std::uint64_t> parse_record_id(std::string_view text);

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
