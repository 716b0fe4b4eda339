// Runs the size-aware entry and keeps every piece it writes, so tests can
// assert on exact texts and piece boundaries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/event_log_record.h"

namespace zivirozo::testing {

struct Decoded {
    int result = -1;
    std::vector<std::string> pieces;

    std::string text() const;
};

Decoded decode(const Bytes& record);
// Decodes with a size smaller than the record's Length (or any size at all).
Decoded decode(const Bytes& record, std::size_t size);

}  // namespace zivirozo::testing
