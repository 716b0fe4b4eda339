// Two readings of the same bytes, for targets that read them two ways: they
// must hand on the same calls (support/collecting_sink.h), or the target
// stops with both.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/collecting_sink.h"

namespace zivirozo::fuzzing {

inline std::string joined_calls(const logs::testing::CollectingSink& sink) {
    std::string text;
    for (const std::string& call : sink.calls) text += call + "\n";
    return text;
}

inline void check_same(const logs::testing::CollectingSink& got,
                       const logs::testing::CollectingSink& want, const char* how) {
    if (got.calls == want.calls) return;
    std::fprintf(stderr, "%s:\n%s\nread whole on one thread:\n%s\n", how, joined_calls(got).c_str(),
                 joined_calls(want).c_str());
    std::abort();
}

}  // namespace zivirozo::fuzzing
