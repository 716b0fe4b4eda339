// A realistic System log: adapter events of both families, under several
// event codes, among the ordinary events of a Windows server (services,
// event log, time, network, disk), in a fixed pseudo-random order.
#pragma once

#include <cstdint>

#include "zivirozo/logs/event.h"

namespace zivirozo::logs {

// The data section a storage driver logs: an IO_ERROR_LOG_PACKET whose
// DumpData words 0 to 2 carry the SCSI address and word 3 the event word
// (event code in the high half, event parameter in the low half).
struct ErrorLogPacket {
    std::uint32_t event_word = 0;
    std::uint32_t unique_value = 0;
    std::uint8_t path_id = 0;
    std::uint8_t target_id = 0;
    std::uint8_t lun = 0;
    std::uint32_t error_code = 0xC004000B;  // the NTSTATUS-style code the driver logged

    Bytes bytes() const;
};

class EventMix {
  public:
    explicit EventMix(std::uint32_t seed, std::uint32_t start_time = 1709280000);

    // The next event, numbered from 1.
    LogEvent next();

  private:
    std::uint32_t random();  // xorshift32: the same sequence on every platform
    std::uint32_t below(std::uint32_t bound) { return random() % bound; }

    std::uint32_t state_;
    std::uint32_t time_;
    std::uint32_t record_number_ = 0;
};

}  // namespace zivirozo::logs
