#include "zivirozo/logs/stepped_read.h"

#include <algorithm>
#include <array>
#include <span>

#include "logs/ansi_records.h"
#include "logs/evt/file_reader.h"
#include "logs/evtx/file_reader.h"
#include "logs/xml/xml_events_reader.h"

namespace zivirozo::logs {
namespace {

// A reader that goes on from where its step before stopped: the .evtx and
// .evt file walks, the ANSI record walk, the XML export parser.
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

template <class Walk>
std::unique_ptr<SteppedRead> walk_steps(LogFormat format, ByteSource& input, RecordSink& sink,
                                        std::uint64_t step_bytes) {
    // The worker holds no more of the file's head than a step's worth.
    if (Walk::kHeadBytes > step_bytes) return nullptr;
    return std::make_unique<WalkSteps<Walk>>(format, input, sink, step_bytes);
}

}  // namespace

std::unique_ptr<SteppedRead> plan_steps(ByteSource& input, RecordSink& sink,
                                        std::uint64_t step_bytes) {
    std::array<std::uint8_t, kDescribedHead> head{};
    const std::size_t got = read_head(input, head);
    const std::uint64_t size = input.size().value_or(0);
    const LogFormat format = recognise(std::span<const std::uint8_t>(head).first(got));
    if (size <= step_bytes) return nullptr;
    if (format == LogFormat::kEvtx)
        return walk_steps<evtx::FileWalk>(format, input, sink, step_bytes);
    if (format == LogFormat::kEvt)
        return walk_steps<evt::FileWalk>(format, input, sink, step_bytes);
    if (format == LogFormat::kAnsiRecords)
        return walk_steps<ansi::RecordWalk>(format, input, sink, step_bytes);
    if (format == LogFormat::kXmlEvents)
        return walk_steps<xml::ExportWalk>(format, input, sink, step_bytes);
    return nullptr;
}

}  // namespace zivirozo::logs
