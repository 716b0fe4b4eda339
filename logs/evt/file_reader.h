// Reads legacy event log files (.evt): the file header, the chain of records
// from the oldest to the end-of-file record (around the end of the file in a
// wrapped log), and the records left in the free space behind it.
#pragma once

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/record_sink.h"

namespace zivirozo::logs::evt {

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

}  // namespace zivirozo::logs::evt
