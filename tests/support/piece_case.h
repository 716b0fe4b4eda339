// One row of a table of decoding cases: an error-log packet and every piece
// its event must produce, named for readable test names and failure messages.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/event_log_record.h"

namespace zivirozo::testing {

using Pieces = std::vector<std::string>;

struct PieceCase {
    const char* name;
    ErrorLogPacket packet;
    Pieces expected;
};

inline void PrintTo(const PieceCase& c, std::ostream* os) {
    *os << c.name;
}

inline std::string case_name(const ::testing::TestParamInfo<PieceCase>& info) {
    return info.param.name;
}

}  // namespace zivirozo::testing
