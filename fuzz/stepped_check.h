// A reader's walk in steps, as the page reads a file it can hold only part
// of: whatever the steps, the walk must give what one reading gives, and a
// step may read no byte outside those it said it needs (and the file's
// head); the target stops otherwise.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "check_same.h"
#include "support/test_sources.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/input.h"

namespace zivirozo::fuzzing {

// Reads `bytes` with `Walk` in steps of `step` bytes and checks it against
// the whole reading in `format`.
template <class Walk>
void check_read_in_steps(std::span<const std::uint8_t> bytes, logs::LogFormat format,
                         std::uint64_t step) {
    logs::testing::CollectingSink whole;
    logs::MemorySource memory(bytes);
    logs::read_log(format, memory, whole);

    logs::testing::BoundedSource source(bytes);
    logs::testing::CollectingSink stepped;
    Walk walk(source, stepped);
    for (bool more = true; more;) {
        const std::uint64_t from = walk.position();
        source.bound(from, from + step + Walk::kStepOverhang, Walk::kHeadBytes);
        more = walk.walk_before(from + step) && walk.position() < bytes.size();
        if (more && walk.position() == from) {
            std::fprintf(stderr, "a step of %llu at %llu went nowhere\n",
                         static_cast<unsigned long long>(step),
                         static_cast<unsigned long long>(from));
            std::abort();
        }
    }
    source.bound(walk.position(), bytes.size(), Walk::kHeadBytes);
    walk.finish();
    check_same(stepped, whole, "read in steps");
}

// A step size from the input's bytes: from 1 to 4096 bytes.
inline std::uint64_t step_of(std::span<const std::uint8_t> bytes) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < bytes.size(); i += 97) hash = (hash ^ bytes[i]) * 16777619u;
    return 1 + hash % 4096;
}

}  // namespace zivirozo::fuzzing
