// Events read more than once: customer bundles often hold one log twice (a
// copy, a backup, an export as .evt beside the .evtx). An event is the same
// when its computer, record number, times, source, event ID and data are;
// the format and the input it came from do not matter.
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

// What tells an event from another: a few dozen bytes, the data section and
// the names held by a 64-bit hash beside the exact numbers.
struct DuplicateKey {
    std::uint64_t hash = 0;
    std::int64_t time_generated = 0;
    std::int64_t time_written = 0;
    std::uint32_t record_number = 0;  // its low word: what an .evt copy keeps
    std::uint32_t event_id = 0;
    bool operator==(const DuplicateKey&) const = default;
};

DuplicateKey duplicate_key(const LogEvent& event);

struct DuplicateKeyHash {
    std::size_t operator()(const DuplicateKey& key) const;
};

class DuplicateIndex {
  public:
    // The events that follow are read from the input named `name`.
    void begin_input(std::string_view name) { inputs_.emplace_back(name); }
    // The input the event was first seen in (its index in the order the
    // inputs began), when it was seen before; otherwise none, and the event
    // is remembered as seen in the current input.
    std::optional<std::uint32_t> seen_before(const LogEvent& event);
    const std::string& input_name(std::uint32_t input) const { return inputs_.at(input); }
    std::size_t size() const { return seen_.size(); }

  private:
    std::unordered_map<DuplicateKey, std::uint32_t, DuplicateKeyHash> seen_;
    std::vector<std::string> inputs_;
};

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
