/// @file duplicates.h
/// @brief Events read more than once: customer bundles often hold one log twice (a
/// copy, a backup, an export as .evt beside the .evtx). An event is the same
/// when its computer, record number, times, source, event ID and data are;
/// the format and the input it came from do not matter.
#pragma once

#include "zivirozo/logs/export.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zivirozo/logs/event.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// What tells an event from another: a few dozen bytes, the data section and
/// the names held by a 64-bit hash beside the exact numbers.
struct DuplicateKey {
    std::uint64_t hash = 0;           ///< A hash of the event's source, computer, strings and data.
    std::int64_t time_generated = 0;  ///< The time it was created (seconds since 1970).
    std::int64_t time_written = 0;    ///< The time it was written.
    std::uint32_t record_number = 0;  ///< its low word: what an .evt copy keeps
    std::uint32_t event_id = 0;       ///< The event ID with its qualifiers.
    bool operator==(const DuplicateKey&) const = default;  ///< Whether two keys are the same event.
};

DuplicateKey duplicate_key(const LogEvent& event);  ///< The key of `event`.

/// Hashes a key for unordered containers.
struct DuplicateKeyHash {
    std::size_t operator()(const DuplicateKey& key) const;  ///< The key's hash.
};

/// The events read so far, by key, and which input each came from first.
class DuplicateIndex {
  public:
    /// The events that follow are read from the input named `name`.
    void begin_input(std::string_view name) { inputs_.emplace_back(name); }
    /// The input the event was first seen in (its index in the order the
    /// inputs began), when it was seen before; otherwise none, and the event
    /// is remembered as seen in the current input.
    std::optional<std::uint32_t> seen_before(const LogEvent& event);
    /// The name of the input numbered `input`.
    const std::string& input_name(std::uint32_t input) const { return inputs_.at(input); }
    /// How many events it holds.
    std::size_t size() const { return seen_.size(); }

  private:
    std::unordered_map<DuplicateKey, std::uint32_t, DuplicateKeyHash> seen_;
    std::vector<std::string> inputs_;
};

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
