// Reads a whole .evtx file from a byte source: its header, then its chunks
// in order, counted from the input's size (or until a stream ends) rather
// than from the header. Holds the header and a bounded number of chunks at a
// time, and reads forward only.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/record_sink.h"
#include "zivirozo/logs/stepped_read.h"

namespace zivirozo::logs::evtx {

// With `jobs` > 1, chunks are read on that many threads, the calling thread
// one of them, and their records handed to the sink in chunk order, the same
// sequence one thread gives; the sink's wants_source and wants_details are
// then called from the threads. A sink that gives stages (record_stage) is
// handed everything on the threads, one at a time; another on the calling
// thread.
// Recovered records follow the others, each kept only when the log holds no
// record of its number.
void read(ByteSource& input, RecordSink& sink, unsigned jobs = 1);

// The input read as read() reads it on one thread, in steps of about
// `step_bytes` (see zivirozo/logs/stepped_read.h); null when a step cannot
// hold the file header.
std::unique_ptr<SteppedRead> read_in_steps(ByteSource& input, RecordSink& sink,
                                           std::uint64_t step_bytes);

// The reading read() does on one thread, in steps, for a caller that can
// hold only part of the file at a time: walk_before(limit) for rising
// limits, then finish(), give what read() gives. A step reads no byte before
// where the walk is (position()) nor from `limit` + kStepOverhang on,
// besides the file's first kHeadBytes (the first step reads the header).
// Chunks a dirty log's file holds past those it wrote wait across steps
// until what follows them shows whether they are damage or unused space.
class FileWalk {
  public:
    static constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
    // A chunk (64 KiB) that starts before the limit is read whole.
    static constexpr std::uint64_t kStepOverhang = 65536;
    // The file header (4096 bytes).
    static constexpr std::uint64_t kHeadBytes = 4096;

    FileWalk(ByteSource& input, RecordSink& sink);
    ~FileWalk();
    FileWalk(const FileWalk&) = delete;
    FileWalk& operator=(const FileWalk&) = delete;

    // Reads the header on the first call, then the chunks that start before
    // `limit`; false once the input has ended (or the header could not be
    // read, or the sink stopped).
    bool walk_before(std::uint64_t limit);
    // Reads the rest, then says what the end of the file brought and hands
    // on the recovered records.
    void finish();
    // 0 before the header is read; then the offset of the next chunk to read.
    std::uint64_t position() const;

  private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

// The threads worth reading on: the cores available, or 1 where the
// toolchain has no threads; for a file of `size` bytes, no more than one for
// each 32 chunks (2 MiB) of it, so that a small log is not read on threads
// that cost more to start than they save.
unsigned default_jobs(std::optional<std::uint64_t> size = std::nullopt);

}  // namespace zivirozo::logs::evtx
