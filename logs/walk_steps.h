// A reader's walk (the .evtx and .evt file walks, the ANSI record walk, the
// XML export parser) as a SteppedRead: each step goes on from where the step
// before stopped. A walk gives position(), walk_before(limit) and finish(),
// and says kStepOverhang (what a step reads past its limit) and kHeadBytes
// (the file's first bytes every step may read).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "zivirozo/logs/stepped_read.h"

namespace zivirozo::logs {

template <class Walk>
class WalkSteps final : public SteppedRead {
  public:
    WalkSteps(LogFormat format, ByteSource& input, RecordSink& sink, std::uint64_t step_bytes)
        : format_(format),
          size_(input.size().value_or(0)),
          step_bytes_(step_bytes),
          walk_(input, sink) {}

    LogFormat format() const override { return format_; }

    StepBytes next_step() const override {
        return {walk_.position(), std::min(size_, limit() + Walk::kStepOverhang)};
    }

    bool read_step() override { return walk_.walk_before(limit()) && walk_.position() < size_; }

    void finish() override { walk_.finish(); }

  private:
    std::uint64_t limit() const { return walk_.position() + step_bytes_; }

    LogFormat format_;
    std::uint64_t size_;
    std::uint64_t step_bytes_;
    Walk walk_;
};

// `input` read into `sink` by `Walk` in steps of about `step_bytes`; null
// when the caller's step cannot hold the file's head that every step reads.
template <class Walk>
std::unique_ptr<SteppedRead> walk_steps(LogFormat format, ByteSource& input, RecordSink& sink,
                                        std::uint64_t step_bytes) {
    if (Walk::kHeadBytes > step_bytes) return nullptr;
    return std::make_unique<WalkSteps<Walk>>(format, input, sink, step_bytes);
}

}  // namespace zivirozo::logs
