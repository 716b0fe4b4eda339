// Reads a whole .evtx file from a byte source: its header, then its chunks
// in order, counted from the input's size (or until a stream ends) rather
// than from the header. Holds the header and a bounded number of chunks at a
// time, and reads forward only.
#pragma once

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/record_sink.h"

namespace zivirozo::logs::evtx {

// With `jobs` > 1, chunks are read on that many threads and their records
// handed to the sink in chunk order on the calling thread, the same sequence
// one thread gives; the sink's wants_details is then called from the threads.
// Recovered records follow the others, each kept only when the log holds no
// record of its number.
void read(ByteSource& input, RecordSink& sink, unsigned jobs = 1);

// The threads worth reading on: the cores available, or 1 where the
// toolchain has no threads.
unsigned default_jobs();

}  // namespace zivirozo::logs::evtx
