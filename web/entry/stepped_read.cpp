/*
 * Divides the reading of one input into steps, so that the caller gets control back between them.
 * plan_steps recognises the format from the input's head and returns either a list of evtx chunk
 * ranges fixed beforehand or a walk that resumes at its own position, or null where it offers no
 * steps. next_step gives the bytes the coming read_step is to cover, read_step returns false when
 * no further step follows, and finish then closes the reading.
 */
#include "stepped_read.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "logs/ansi_records.h"
#include "logs/evt/file_reader.h"
#include "logs/evtx/chunk.h"
#include "logs/evtx/chunk_ranges.h"
#include "logs/xml/xml_events_reader.h"

namespace zivirozo::web {
namespace {

class ChunkRangeSteps final : public SteppedRead {
  public:
    ChunkRangeSteps(logs::ByteSource& input, logs::RecordSink& sink,
                    std::vector<logs::evtx::ChunkRange> plan)
        : input_(input), sink_(sink), plan_(std::move(plan)) {}

    logs::LogFormat format() const override { return logs::LogFormat::kEvtx; }

    StepBytes next_step() const override {
        if (next_ == plan_.size()) return {};
        const logs::evtx::ChunkRange& range = plan_[next_];
        // The end is exclusive: a range with first 2 and count 3 runs from the start of chunk 2 to
        // the start of chunk 5.
        return {chunk_offset(range.first), chunk_offset(range.first + range.count)};
    }

    bool read_step() override {
        if (next_ == plan_.size()) return false;
        tail_.add(logs::evtx::read_chunk_range(input_, plan_[next_], sink_));
        // Taken before next_ moves on, as next_step describes the range at next_; afterwards it
        // would give the following range's end, or an empty step after the last.
        const std::uint64_t done = next_step().end;
        ++next_;
        sink_.progress(done, input_.size().value_or(0));
        return next_ < plan_.size();
    }

    void finish() override { logs::evtx::finish_chunk_ranges(tail_, sink_); }

  private:
    static std::uint64_t chunk_offset(std::uint64_t chunk) {
        return logs::evtx::kFileHeaderBlock + chunk * logs::evtx::kChunkSize;
    }

    // Held by reference, so the input and the sink must outlive the steps.
    logs::ByteSource& input_;
    logs::RecordSink& sink_;
    std::vector<logs::evtx::ChunkRange> plan_;
    std::size_t next_ = 0;
    logs::evtx::RangeTail tail_;
};

// A reader that goes on from where its step before stopped: the .evt file
// walk, the ANSI record walk, the XML export parser.
template <class Walk>
class WalkSteps final : public SteppedRead {
  public:
    WalkSteps(logs::LogFormat format, logs::ByteSource& input, logs::RecordSink& sink,
              std::uint64_t step_bytes)
        : format_(format),
          size_(input.size().value_or(0)),
          step_bytes_(step_bytes),
          walk_(input, sink) {}

    logs::LogFormat format() const override { return format_; }

    StepBytes next_step() const override {
        return {walk_.position(), std::min(size_, limit() + Walk::kStepOverhang)};
    }

    // The limit is counted from the present position, and the size is compared only after the walk
    // has moved.
    bool read_step() override { return walk_.walk_before(limit()) && walk_.position() < size_; }

    void finish() override { walk_.finish(); }

  private:
    std::uint64_t limit() const { return walk_.position() + step_bytes_; }

    logs::LogFormat format_;
    std::uint64_t size_;
    std::uint64_t step_bytes_;
    Walk walk_;
};

}  // namespace

std::unique_ptr<SteppedRead> plan_steps(logs::ByteSource& input, logs::RecordSink& sink,
                                        std::uint64_t step_bytes) {
    std::array<std::uint8_t, logs::kDescribedHead> head{};
    const std::size_t got = logs::read_head(input, head);
    const std::uint64_t size = input.size().value_or(0);
    // Only the bytes really read are passed, so a short input's zero padding is not taken for
    // content.
    const logs::LogFormat format = logs::recognise(std::span<const std::uint8_t>(head).first(got));
    if (format == logs::LogFormat::kEvtx) {
        // At least one chunk per range, even when step_bytes is smaller than a chunk; a step of
        // two and a half chunks gives two.
        auto plan = logs::evtx::plan_chunk_ranges(
            input, std::max<std::uint64_t>(1, step_bytes / logs::evtx::kChunkSize));
        if (plan.empty()) return nullptr;
        return std::make_unique<ChunkRangeSteps>(input, sink, std::move(plan));
    }
    // An unknown size counts as 0 and returns here too, so WalkSteps never starts with a size of
    // 0.
    if (size <= step_bytes) return nullptr;
    if (format == logs::LogFormat::kEvt && logs::evt::FileWalk::kHeadBytes <= step_bytes)
        return std::make_unique<WalkSteps<logs::evt::FileWalk>>(format, input, sink, step_bytes);
    if (format == logs::LogFormat::kAnsiRecords)
        return std::make_unique<WalkSteps<logs::ansi::RecordWalk>>(format, input, sink, step_bytes);
    if (format == logs::LogFormat::kXmlEvents)
        return std::make_unique<WalkSteps<logs::xml::ExportWalk>>(format, input, sink, step_bytes);
    return nullptr;
}

}  // namespace zivirozo::web
