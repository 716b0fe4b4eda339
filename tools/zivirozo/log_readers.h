// The readers of the three input formats, each over the whole input in memory.
#pragma once

#include <cstdint>
#include <span>

#include "record_sink.h"

namespace zivirozo::tool {

// Windows XML event logs (.evtx), read with libevtx.
void read_evtx(std::span<const std::uint8_t> file, RecordSink& sink);

// Legacy event logs (.evt), read with libevt.
void read_evt(std::span<const std::uint8_t> file, RecordSink& sink);

// ANSI event log records back to back, as ReadEventLogA fills its buffer.
void read_ansi_records(std::span<const std::uint8_t> file, RecordSink& sink);

// Checks the chunks of an .evtx file (signatures, checksums, the chain of
// records) and reports each damaged place; libevtx recovers what it can of
// them but does not say where the damage was.
void check_evtx_structure(std::span<const std::uint8_t> file, RecordSink& sink);

}  // namespace zivirozo::tool
