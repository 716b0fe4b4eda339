// A log that resembles what a host reads from a server with these adapters:
// mostly the common driver events (SCSI errors, port logins and logouts),
// many mailbox and asynchronous events, some I/O completion and controller
// events, a few records of codes no handler takes (dumps), and records of
// other sources and event IDs that are not for the library. The records lie
// back to back, as a host's read buffer holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "support/event_log_record.h"

namespace zivirozo::testing {

enum class LogMix {
    mixed,     // both families and foreign records, in the proportions of a real log
    halvoren,  // only the Halvoren records of that mix
    tessvik,   // only the Tessvik records of that mix
};

class SampleLog {
  public:
    std::size_t size() const { return starts_.size(); }
    const std::uint8_t* record(std::size_t i) const { return bytes_.data() + starts_[i]; }
    std::size_t record_size(std::size_t i) const {
        return (i + 1 < starts_.size() ? starts_[i + 1] : bytes_.size()) - starts_[i];
    }
    std::span<const std::uint8_t> record_bytes(std::size_t i) const {
        return {record(i), record_size(i)};
    }

    void append(const Bytes& record);

  private:
    Bytes bytes_;
    std::vector<std::size_t> starts_;
};

// `count` records drawn from the mix; the same seed gives the same log.
SampleLog sample_log(LogMix mix, std::size_t count, std::uint32_t seed = 1);

// One record of every kind and event word that sample_log draws from, in a
// fixed order: a catalogue of what the mixed log holds.
SampleLog sample_log_catalogue();

}  // namespace zivirozo::testing
