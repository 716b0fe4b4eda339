// Reads ANSI event log records laid back to back, as ReadEventLogA fills its
// buffer: each record starts with its Length and "LfLe" and ends with a copy
// of its Length. After a damaged record the reader searches for the next
// record whose framing holds.
#pragma once

#include "logreader/byte_source.h"
#include "logreader/record_sink.h"

namespace zivirozo::tool::ansi {

void read(ByteSource& input, RecordSink& sink);

}  // namespace zivirozo::tool::ansi
