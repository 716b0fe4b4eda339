// Which decoded events the user asked to see: a time window, an adapter, a
// family. The same choice holds for the text, the JSON and the summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zivirozo::logs {

struct Filters {
    std::optional<std::int64_t> since;  // seconds since 1970-01-01 UTC, inclusive
    std::optional<std::int64_t> until;  // inclusive
    std::string adapter;                // part of the adapter name, ASCII case-insensitive
    std::string family;                 // "Halvoren" or "Tessvik"; empty for both

    bool any() const { return since || until || !adapter.empty() || !family.empty(); }
    bool keeps_time(std::int64_t time) const {
        return (!since || time >= *since) && (!until || time <= *until);
    }
    // `adapter`: the name the library prints, none when it prints none.
    bool keeps(std::int64_t time, std::string_view family_name,
               const std::optional<std::string>& adapter_name) const;
};

// ISO 8601 in UTC unless an offset is given: "2024-03-01", "2024-03-01T08:09",
// "2024-03-01 08:09:13", "2024-03-01T08:09:13.5Z", "2024-03-01T09:09:13+01:00".
std::optional<std::int64_t> parse_iso_time(std::string_view text);

// Whether `text` holds `part`, letters compared ASCII case-insensitively.
bool contains_folded(std::string_view text, std::string_view part);

}  // namespace zivirozo::logs
