/// @file summary.h
/// @brief The overview of a big log: for each computer, each adapter of each family,
/// how often each kind of event was seen, and when first and last. Computers
/// are kept apart: two servers may both name their adapter RaidPort0.
#pragma once

#include "zivirozo/logs/export.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
/// How it tallies them is its own, out of sight; an overview copies and
/// moves as a value. One that has counted nothing holds no memory.
class Summary {
  public:
    /// An empty overview.
    Summary();
    ~Summary();
    /// A copy of `other`'s tallies.
    Summary(const Summary& other);
    /// As the copy above.
    Summary& operator=(const Summary& other);
    /// Overviews move; the one moved from is empty.
    Summary(Summary&& other) noexcept;
    /// As the move above.
    Summary& operator=(Summary&& other) noexcept;

    /// Counts one event.
    void add(std::string_view computer, std::string_view family,
             const std::optional<std::string>& adapter, std::string_view kind, std::int64_t time);
    void add(const Summary& other);  ///< Adds `other`'s events.
    /// One row of another overview, merged in.
    void add(const SummaryRow& row);
    /// Forgets every event.
    void clear();
    /// By computer, adapter, then family, then the most frequent kind first.
    std::vector<SummaryRow> rows() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
