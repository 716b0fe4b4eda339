// A log read a stretch of the file at a time by the walk of its format, so
// that a Log's loop holds no more than a stretch's events.
#pragma once

#include <cstdint>
#include <memory>

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/input.h"
#include "zivirozo/logs/record_sink.h"

namespace zivirozo::logs::api {

class LogSteps {
  public:
    virtual ~LogSteps() = default;
    // Reads on about `bytes` further; false once the walk has ended.
    virtual bool step(std::uint64_t bytes) = 0;
    // After the last step: what the whole reading gives after its records.
    virtual void finish() = 0;
};

// The walk of `format` over `input` into `sink`; null for a format read whole.
std::unique_ptr<LogSteps> plan_log_steps(LogFormat format, ByteSource& input, RecordSink& sink);

}  // namespace zivirozo::logs::api
