/// @file stepped_read.h
/// @brief A log read a step at a time, for a caller that can hand the readers
/// only part of the file at once and cannot wait for more while they read
/// (the page's worker, in a browser without WebAssembly's promise
/// integration whose worker may not read the file itself): before each step
/// the caller holds the bytes that step reads, and at least the file's first
/// `step_bytes` (its head: a log's header, and the end of an .evt record split
/// across the end of the file).
///   .evtx                  the chunks that start in a stretch of the file
///   .evt                   its end-of-file record, then the records from the
///                          oldest on, around the end of the file, a stretch
///                          of the file a step
///   ANSI event records     the records that start in a stretch of the file
///   XML event exports      a stretch of the file through the parser
/// A file of no more than one step is read whole.
#pragma once

#include "zivirozo/logs/export.h"

#include <cstdint>
#include <memory>

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/input.h"
#include "zivirozo/logs/record_sink.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// The bytes of the file a step reads: [start, end).
struct StepBytes {
    std::uint64_t start = 0;  ///< the first byte
    std::uint64_t end = 0;    ///< past the last byte
};

/// One input's reading in steps, made by plan_steps(): next_step() and
/// read_step() until read_step() is false, then finish(). The input and the
/// sink it was planned over must outlive it.
class SteppedRead {
  public:
    virtual ~SteppedRead() = default;
    /// The input's format, as recognise() tells it.
    virtual LogFormat format() const = 0;
    /// What the next step reads.
    virtual StepBytes next_step() const = 0;
    /// Reads the next step; false when no step follows.
    virtual bool read_step() = 0;
    /// After the last step (or where the worker could hand over no more):
    /// what the whole file's reading gives after its records.
    virtual void finish() = 0;
};

/// How `input` can be read into `sink` in steps of about `step_bytes`; null
/// when it is read whole (another format, a file of no more than one step).
std::unique_ptr<SteppedRead> plan_steps(ByteSource& input, RecordSink& sink,
                                        std::uint64_t step_bytes);

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
