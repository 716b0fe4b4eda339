// Reads XML event exports: a document with an <Events> root, as Event Viewer
// saves a log, or <Event> elements one after another, as a query tool writes
// them; UTF-8 or UTF-16. Each <Event> is handed on as the event the .evtx
// reader gives for the same record. The XML is read as a stream: memory
// holds one event, whatever the size of the export.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/record_sink.h"
#include "zivirozo/logs/stepped_read.h"

namespace zivirozo::logs::xml {

void read(ByteSource& input, RecordSink& sink);

// The export read as read() reads it, in steps of about `step_bytes` (see
// zivirozo/logs/stepped_read.h); null in a build without expat.
std::unique_ptr<SteppedRead> read_in_steps(ByteSource& input, RecordSink& sink,
                                           std::uint64_t step_bytes);

// The reading read() does, in steps, for a caller that can hold only part
// of the input at a time (builds with expat only): walk_before(limit) for
// rising limits, then finish(), give what read() gives. The first step
// reads the export's head (its first 512 bytes); a step reads nothing else
// before where the walk is (position()) nor from `limit` + kStepOverhang on.
class ExportWalk {
  public:
    static constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
    static constexpr std::uint64_t kStepOverhang = std::uint64_t{1} << 16;  // a block read
    // Bytes at the start of the input a step may read besides its own: none,
    // the head being read by the first step, from 0.
    static constexpr std::uint64_t kHeadBytes = 0;

    ExportWalk(ByteSource& input, RecordSink& sink);
    ~ExportWalk();
    ExportWalk(const ExportWalk&) = delete;
    ExportWalk& operator=(const ExportWalk&) = delete;

    // Parses the export up to `limit`; false once reading has ended (the
    // input's end, a fault, or the sink stopped it).
    bool walk_before(std::uint64_t limit);
    // Parses the rest, and ends the export as its end requires.
    void finish();
    std::uint64_t position() const { return offset_; }

  private:
    struct State;
    void start();

    ByteSource& input_;
    RecordSink& sink_;
    std::unique_ptr<State> state_;  // none once reading has ended
    std::uint64_t offset_ = 0;
    bool started_ = false;
    bool at_end_ = false;
};

// Whether this build reads XML exports (it does when built with expat).
bool supported();

}  // namespace zivirozo::logs::xml
