// Writes legacy event log files (.evt): the file header, the records in the
// event log service's own Unicode layout, and the end-of-file record.
#pragma once

#include <cstdint>

#include "logwriter/log_output.h"
#include "zivirozo/logs/event.h"

namespace zivirozo::logs {

class EvtWriter {
  public:
    // Writes to `out`; the header is written last, over the start.
    explicit EvtWriter(LogOutput& out);

    // Appends one record; returns its offset in the file.
    std::uint64_t add(const LogEvent& event);

    // Writes the end-of-file record, pads the file and writes the header.
    void finish();

  private:
    LogOutput& out_;
    std::uint64_t end_ = 0;  // where the next record goes
    std::uint32_t oldest_record_ = 0;
    std::uint32_t next_record_ = 1;
};

// One record as the service stores it in a .evt file (strings in UTF-16LE).
Bytes evt_record(const LogEvent& event);

}  // namespace zivirozo::logs
