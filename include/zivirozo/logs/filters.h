/// @file filters.h
/// @brief Which decoded events the user asked to see: a time window, an adapter, a
/// computer, a family. The same choice holds for the text, the JSON and the
/// summary.
#pragma once

#include "zivirozo/logs/export.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// What a run leaves out of the decoded events: by time, computer, family, adapter.
struct Filters {
    std::optional<std::int64_t> since;  ///< seconds since 1970-01-01 UTC, inclusive
    std::optional<std::int64_t> until;  ///< inclusive
    std::string adapter;                ///< a name pattern (matches_adapter)
    std::string computer;               ///< a name pattern (matches_computer)
    std::string family;                 ///< "Halvoren" or "Tessvik"; empty for both

    /// Whether any filter is set.
    bool any() const {
        return since || until || !adapter.empty() || !computer.empty() || !family.empty();
    }
    /// What the records no family took are chosen by: they have a time and a
    /// computer, but no family or adapter.
    bool keeps_undecoded(std::int64_t time, std::string_view computer_name) const;
    /// `adapter`: the name the library prints, none when it prints none.
    bool keeps(std::int64_t time, std::string_view computer_name, std::string_view family_name,
               const std::optional<std::string>& adapter_name) const;
};

/// ISO 8601 in UTC unless an offset is given: "2024-03-01", "2024-03-01T08:09",
/// "2024-03-01 08:09:13", "2024-03-01T08:09:13.5Z", "2024-03-01T09:09:13+01:00".
/// The first second the text names.
std::optional<std::int64_t> parse_iso_time(std::string_view text);
/// The last second the text names: a date alone is the whole day (up to
/// 23:59:59), a time to the minute the whole minute; what `until` takes.
std::optional<std::int64_t> parse_iso_time_end(std::string_view text);

/// Whether all of `name` matches `pattern`: ASCII letters in any case, `*` for
/// any run of characters, `?` for any one character (of UTF-8).
bool matches_name(std::string_view name, std::string_view pattern);

/// An adapter name pattern: the whole name ("\Device\RaidPort1"), or, for a
/// pattern with no backslash, the name's last part ("RaidPort1", "raidport?").
bool matches_adapter(std::string_view adapter_name, std::string_view pattern);

/// A computer name pattern: the whole name ("srv-a.example.com"), or, for a
/// pattern with no dot, the name up to its first dot ("SRV-A", "srv-*").
bool matches_computer(std::string_view computer_name, std::string_view pattern);

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
