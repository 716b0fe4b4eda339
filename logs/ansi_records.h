// Reads ANSI event log records laid back to back, as ReadEventLogA fills its
// buffer: each record starts with its Length and "LfLe" and ends with a copy
// of its Length. After a damaged record the reader searches for the next
// record whose framing holds.
#pragma once

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/record_sink.h"

namespace zivirozo::logs::ansi {

void read(ByteSource& input, RecordSink& sink);

}  // namespace zivirozo::logs::ansi
