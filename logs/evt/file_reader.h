// Reads legacy event log files (.evt): the file header, the chain of records
// from the oldest to the end-of-file record (around the end of the file in a
// wrapped log), and the records left in the free space behind it.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/record_sink.h"
#include "zivirozo/logs/stepped_read.h"

namespace zivirozo::logs::evt {

// The file header: a record of its own size, with "LfLe" after it.
inline constexpr std::uint64_t kHeaderSize = 0x30;

// Whether `head` begins with the file header.
bool recognises(std::span<const std::uint8_t> head);

// Hands on every record of the log's chain in order, then the records found
// in its free space (marked recovered) whose numbers the chain does not hold.
// Damage is reported with its offset and record number, and reading goes on
// at the next whole record.
//
// A file is read through the chain's order. A stream (standard input) cannot
// go back, so a wrapped log read from one is handed on in file order: the
// newest records (after the header) first, then the oldest; only the bytes
// of the record split across the end of the file are held, to join it.
void read(ByteSource& input, RecordSink& sink);
// The input read as read() reads it, in steps of about `step_bytes` (see
// zivirozo/logs/stepped_read.h); null when a step cannot hold the head every
// step reads.
std::unique_ptr<SteppedRead> read_in_steps(ByteSource& input, RecordSink& sink,
                                           std::uint64_t step_bytes);

// The reading read() makes of a file, in steps, for a caller that can hold
// only part of it at a time: walk_before(limit) for limits above position(),
// then finish(), give what read() gives. A step reads no byte before
// position() nor from `limit` + kStepOverhang on, besides the file's first
// kHeadBytes (its header, and the end of a record split across the end of
// the file). The position does not only rise: the end-of-file record is
// looked for before the chain is read, and a wrapped log's chain comes back
// to the start of the file.
class FileWalk {
  public:
    static constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
    // A record or a block of the search for the end-of-file record that
    // starts before the limit, and the read ahead after it.
    static constexpr std::uint64_t kStepOverhang = (std::uint64_t{2} << 20) + 0x40;
    static constexpr std::uint64_t kHeadBytes = (std::uint64_t{2} << 20) + 0x30;

    FileWalk(ByteSource& input, RecordSink& sink);
    ~FileWalk();
    FileWalk(const FileWalk&) = delete;
    FileWalk& operator=(const FileWalk&) = delete;

    // Reads on from position() up to `limit`, or to where the walk leaves
    // the bytes from position() to `limit` for elsewhere in the file; false
    // once reading has ended (or the sink stopped it).
    bool walk_before(std::uint64_t limit);
    // Reads the rest, and says what the whole file lacked.
    void finish();
    // The first byte the next step reads on from.
    std::uint64_t position() const;

    class State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace zivirozo::logs::evt
