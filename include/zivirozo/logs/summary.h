/// @file summary.h
/// @brief The overview of a big log: for each computer, each adapter of each family,
/// how often each kind of event was seen, and when first and last. Computers
/// are kept apart: two servers may both name their adapter RaidPort0.
#pragma once

#include "zivirozo/logs/export.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// One line of the overview: an adapter's events of one kind on one computer.
struct SummaryRow {
    std::string computer;                ///< UTF-8, as the events name it; may be empty
    std::string family;                  ///< The family.
    std::optional<std::string> adapter;  ///< UTF-8; none when the event names none
    std::string kind;                    ///< the first line of the library's text, Windows-1252
    std::uint64_t count = 0;             ///< How many events.
    std::int64_t first_seen = 0;         ///< When the first was created (seconds since 1970).
    std::int64_t last_seen = 0;          ///< When the last was created.
};

/// The overview of decoded events by computer, family, adapter and kind.
class Summary {
  public:
    /// Counts one event.
    void add(std::string_view computer, std::string_view family,
             const std::optional<std::string>& adapter, std::string_view kind, std::int64_t time);
    void add(const Summary& other);  ///< Adds `other`'s events.
    /// One row of another overview, merged in.
    void add(const SummaryRow& row);
    /// Forgets every event.
    void clear() { tallies_.clear(); }
    /// By computer, adapter, then family, then the most frequent kind first.
    std::vector<SummaryRow> rows() const;

  private:
    struct Tally {
        std::uint64_t count = 0;
        std::int64_t first_seen = 0;
        std::int64_t last_seen = 0;
    };
    using Key = std::tuple<std::string, std::optional<std::string>, std::string, std::string>;
    void add(const Key& key, const Tally& tally);
    std::map<Key, Tally> tallies_;
};

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
