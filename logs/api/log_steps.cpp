/*
 * Picks a format's walk from a table and wraps it so that it can be driven a stretch at a time.
 * plan_log_steps makes a WalkSteps around the matching walk. The caller repeats step until it
 * gives false, then calls finish for what comes after the records.
 */
#include "logs/api/log_steps.h"

#include "logs/ansi_records.h"
#include "logs/evt/file_reader.h"
#include "logs/evtx/file_reader.h"
#ifdef ZIVIROZO_XML_WALK
#include "logs/xml/xml_events_reader.h"
#endif

namespace zivirozo::logs::api {
namespace {

template <class Walk>
class WalkSteps final : public LogSteps {
  public:
    WalkSteps(ByteSource& input, RecordSink& sink) : size_(input.size()), walk_(input, sink) {}

    bool step(std::uint64_t bytes) override {
        // The limit counts from where the walk stands, not from the last limit. A walk that stops
        // exactly at a known size has ended too: at 4096 of 4096 bytes this gives false without
        // another step.
        return walk_.walk_before(walk_.position() + bytes) && (!size_ || walk_.position() < *size_);
    }
    void finish() override { walk_.finish(); }

  private:
    std::optional<std::uint64_t> size_;
    Walk walk_;
};

template <class Walk>
std::unique_ptr<LogSteps> walk_steps(ByteSource& input, RecordSink& sink) {
    return std::make_unique<WalkSteps<Walk>>(input, sink);
}

struct FormatWalk {
    LogFormat format;
    std::unique_ptr<LogSteps> (*make)(ByteSource&, RecordSink&);
};

constexpr FormatWalk kWalks[] = {
    {LogFormat::kEvtx, walk_steps<evtx::FileWalk>},
    {LogFormat::kEvt, walk_steps<evt::FileWalk>},
    {LogFormat::kAnsiRecords, walk_steps<ansi::RecordWalk>},
#ifdef ZIVIROZO_XML_WALK  // without expat, XML exports are refused whole
    {LogFormat::kXmlEvents, walk_steps<xml::ExportWalk>},
#endif
};

}  // namespace

std::unique_ptr<LogSteps> plan_log_steps(LogFormat format, ByteSource& input, RecordSink& sink) {
    // The walks go back to the file's head (the .evt walk to its end first).
    if (!input.seekable()) return nullptr;
    for (const FormatWalk& walk : kWalks)
        if (walk.format == format) return walk.make(input, sink);
    return nullptr;
}

}  // namespace zivirozo::logs::api
