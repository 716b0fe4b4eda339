// Writes Windows XML event log files (.evtx): the file header and 64 KiB
// chunks of binary-XML event records, with their CRC-32 checksums.
#pragma once

#include <cstdint>
#include <string>

#include "logwriter/evtx_binary_xml.h"
#include "logwriter/log_output.h"
#include "zivirozo/logs/event.h"

namespace zivirozo::logs {

class EvtxWriter {
  public:
    // Writes to `out`; the file header is written last, over the start.
    explicit EvtxWriter(LogOutput& out, std::string channel = "System");

    // Appends one record, starting a new chunk when it does not fit; returns
    // the record's offset in the file.
    std::uint64_t add(const LogEvent& event);

    // Writes the last chunk and the file header.
    void finish();

  private:
    void start_chunk();
    void write_chunk();

    LogOutput& out_;
    std::string channel_;
    Bytes chunk_;
    ChunkDictionary dictionary_;
    std::uint32_t free_at_ = 0;  // where the next record goes in the chunk
    std::uint32_t last_record_at_ = 0;
    std::uint64_t first_record_ = 0;
    std::uint64_t last_record_ = 0;
    std::uint64_t chunks_ = 0;
    std::uint64_t next_record_ = 1;
    Bytes record_;
};

}  // namespace zivirozo::logs
