/// @file duplicates.h
/// @brief Events read more than once: customer bundles often hold one log twice (a
/// copy, a backup, an export as .evt beside the .evtx). An event is the same
/// when its computer, record number, times, source, event ID and data are;
/// the format and the input it came from do not matter.
#pragma once

#include "zivirozo/logs/export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
/// How it holds them is its own, out of sight; an index moves, and is not
/// copied. One that has seen nothing holds no memory.
class DuplicateIndex {
  public:
    /// An empty index.
    DuplicateIndex();
    ~DuplicateIndex();
    /// Indexes move; the one moved from is empty.
    DuplicateIndex(DuplicateIndex&&) noexcept;
    /// As the move above.
    DuplicateIndex& operator=(DuplicateIndex&&) noexcept;

    /// The events that follow are read from the input named `name`.
    void begin_input(std::string_view name);
    /// The input the event was first seen in (its index in the order the
    /// inputs began), when it was seen before; otherwise none, and the event
    /// is remembered as seen in the current input.
    std::optional<std::uint32_t> seen_before(const LogEvent& event);
    /// An event's key and where the index looks for it, worked out ahead of
    /// seen_before, for a caller with other work to do meanwhile: the place
    /// is fetched from memory while it does it.
    struct Lookup {
        DuplicateKey key;        ///< The event's key, its names and data hashed as the index does.
        std::uint64_t hash = 0;  ///< The key's hash, which picks the place.
    };
    /// The lookup of `event`, its place asked of memory.
    Lookup lookup(const LogEvent& event) const;
    /// Asks memory for the place `lookup` looks at, for a caller that made
    /// it elsewhere (on another thread, or with an index of its own).
    void prefetch(const Lookup& lookup) const;
    /// seen_before for the event `lookup` was made for.
    std::optional<std::uint32_t> seen_before(const Lookup& lookup);

    /// The name of the input numbered `input`; throws std::out_of_range for
    /// a number it does not keep.
    const std::string& input_name(std::uint32_t input) const;
    /// How many events it holds.
    std::size_t size() const;
    /// How many input names it keeps.
    std::size_t inputs() const;
    /// Forgets every event and input, and gives back their memory.
    void clear();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
