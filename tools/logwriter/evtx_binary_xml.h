// The binary XML of one .evtx event record: a template instance of the
// classic event layout (System, EventData with <Data> strings and <Binary>),
// whose names and template definition live once per chunk.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "zivirozo/logs/event.h"

namespace zivirozo::logs {

// What a chunk has defined so far: element and attribute names, and one
// template per number of insertion strings. Offsets are from the chunk start.
struct ChunkDictionary {
    std::vector<std::pair<std::string_view, std::uint32_t>> names;
    std::vector<std::pair<std::size_t, std::uint32_t>> templates;  // string count, offset
    std::array<std::uint32_t, 64> string_table{};                  // newest name per hash bucket
};

// Appends the binary XML of `event` to `out`, whose first byte lies at chunk
// offset `base`; defines in `dictionary` whatever the chunk lacks.
void append_event_xml(const LogEvent& event, std::string_view channel, std::uint32_t base,
                      ChunkDictionary& dictionary, Bytes& out);

// The level and keywords an event of a classic `type` is logged with.
std::uint8_t level_of(std::uint16_t type);
std::uint64_t keywords_of(std::uint16_t type);

// Windows times: 100-ns intervals since 1601-01-01 UTC, from whole seconds
// since 1970 and the ticks past them.
std::uint64_t filetime_from_unix(std::int64_t seconds, std::uint32_t ticks = 0);

}  // namespace zivirozo::logs
