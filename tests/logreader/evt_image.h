// .evt files laid out by hand, for what the writer does not make: a log that
// wraps around the end of its file, a header left behind by a log that was
// not closed, records in the free space.
#pragma once

#include <cstdint>
#include <vector>

#include "logs/base/little_endian.h"
#include "zivirozo/logs/event.h"

namespace zivirozo::logs::testing {

struct EvtLayout {
    std::uint64_t file_size = 0x10000;
    std::uint64_t oldest_at = 0x30;  // where the oldest record starts
    // The header as a log not closed leaves it: marked dirty, still
    // describing the log before its last records were written.
    bool stale_header = false;
};

struct EvtImage {
    Bytes bytes;
    std::vector<std::uint64_t> record_offsets;
    std::uint64_t end_of_file = 0;  // where the end-of-file record starts
};

// The records one after the other from `oldest_at`, going on after the
// header where they pass the end of the file, then the end-of-file record.
EvtImage evt_image(const std::vector<LogEvent>& events, const EvtLayout& layout);

// Writes `bytes` into the image's ring at `at`, around the end as the
// service does.
void put_in_ring(Bytes& image, std::uint64_t at, const Bytes& bytes);

}  // namespace zivirozo::logs::testing
