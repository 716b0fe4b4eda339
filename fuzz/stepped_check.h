// A reader's walk in steps, as the page reads a file it can hold only part
// of: whatever the steps, the walk must give what one reading gives, and a
// step may read no byte outside those it said it needs (and the file's
// head); the target stops otherwise.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "recording_sink.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/input.h"

namespace zivirozo::fuzzing {

// Bytes in memory that may be read only inside the bounds set last, and in
// the first `head` bytes.
class BoundedSource final : public logs::ByteSource {
  public:
    BoundedSource(std::span<const std::uint8_t> bytes, std::uint64_t head)
        : memory_(bytes), size_(bytes.size()), head_(head) {}
    void bound(std::uint64_t start, std::uint64_t end) {
        start_ = start;
        end_ = std::min<std::uint64_t>(end, size_);
    }
    std::optional<std::uint64_t> size() const override { return size_; }
    bool seekable() const override { return true; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        const std::uint64_t end = std::min<std::uint64_t>(offset + out.size(), size_);
        if ((offset < start_ || end > end_) && end > head_) {
            std::fprintf(
                stderr, "a step read [%llu, %llu) outside [%llu, %llu)\n",
                static_cast<unsigned long long>(offset), static_cast<unsigned long long>(end),
                static_cast<unsigned long long>(start_), static_cast<unsigned long long>(end_));
            std::abort();
        }
        return memory_.read_at(offset, out);
    }
    const std::string& error() const override { return memory_.error(); }

  private:
    logs::MemorySource memory_;
    std::uint64_t size_;
    std::uint64_t head_;
    std::uint64_t start_ = 0;
    std::uint64_t end_ = 0;
};

// Reads `bytes` with `Walk` in steps of `step` bytes and checks it against
// the whole reading in `format`.
template <class Walk>
void check_read_in_steps(std::span<const std::uint8_t> bytes, logs::LogFormat format,
                         std::uint64_t step) {
    RecordingSink whole;
    logs::MemorySource memory(bytes);
    logs::read_log(format, memory, whole);

    BoundedSource source(bytes, Walk::kHeadBytes);
    RecordingSink stepped;
    Walk walk(source, stepped);
    for (bool more = true; more;) {
        const std::uint64_t from = walk.position();
        source.bound(from, from + step + Walk::kStepOverhang);
        more = walk.walk_before(from + step) && walk.position() < bytes.size();
        if (more && walk.position() == from) {
            std::fprintf(stderr, "a step of %llu at %llu went nowhere\n",
                         static_cast<unsigned long long>(step),
                         static_cast<unsigned long long>(from));
            std::abort();
        }
    }
    source.bound(walk.position(), bytes.size());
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
