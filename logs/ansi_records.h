// Reads ANSI event log records laid back to back, as ReadEventLogA fills its
// buffer: each record starts with its Length and "LfLe" and ends with a copy
// of its Length. After a damaged record the reader searches for the next
// record whose framing holds.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "logs/byte_window.h"
#include "logs/string_slots.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/event.h"
#include "zivirozo/logs/record_sink.h"
#include "zivirozo/logs/stepped_read.h"

namespace zivirozo::logs::ansi {

// Whether `head` begins with a record: "LfLe" after a Length that holds at
// least the record's fixed part.
bool recognises(std::span<const std::uint8_t> head);

void read(ByteSource& input, RecordSink& sink);

// The input read as read() reads it, in steps of about `step_bytes` (see
// zivirozo/logs/stepped_read.h); null when a step cannot hold the head every
// step reads.
std::unique_ptr<SteppedRead> read_in_steps(ByteSource& input, RecordSink& sink,
                                           std::uint64_t step_bytes);

// ReadEventLogA's buffer holds at most 0x7FFFF bytes, so no record it hands
// out is longer; a longer length is damage, and is not read into memory.
inline constexpr std::uint32_t kLargestRecord = 0x7FFFF;

// The walk read() makes, in steps, for a caller that can hold only part of
// the input at a time: walk_before(limit) for rising limits, then finish(),
// give what read() gives. A step looks at no byte before where the walk is
// (position()) nor from `limit` + kStepOverhang on.
class RecordWalk {
  public:
    static constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
    // A record that starts before the limit, and the window's read ahead.
    static constexpr std::uint64_t kStepOverhang = kLargestRecord + (std::uint64_t{1} << 20);
    // Bytes at the start of the input a step may read besides its own: none.
    static constexpr std::uint64_t kHeadBytes = 0;

    RecordWalk(ByteSource& input, RecordSink& sink)
        : window_(input), size_(input.size()), sink_(sink) {}

    // Reads the records that start before `limit`, and passes the damage
    // there; false once the input has ended (or the sink stopped).
    bool walk_before(std::uint64_t limit);
    // Reads the rest of the input, and says where reading it failed.
    void finish();
    // The first byte the walk has not passed.
    std::uint64_t position() const { return damage_ ? damage_->candidate : at_; }

  private:
    // Damage being passed: where it starts, why, and where the search for
    // the next whole record has come to.
    struct Damage {
        std::uint64_t at;
        std::string fault;
        std::uint64_t candidate;
    };

    std::string framing_fault(std::uint64_t at);
    bool pass_damage(std::uint64_t limit);

    ByteWindow window_;
    std::optional<std::uint64_t> size_;
    RecordSink& sink_;
    std::uint64_t at_ = 0;
    std::uint64_t count_ = 0;
    std::optional<Damage> damage_;
    LogEvent event_;  // each record's, its strings' room kept
    StringSlots strings_;
};

}  // namespace zivirozo::logs::ansi
