// Our reader of files of ANSI event log records laid back to back: the walk
// over their framing, and the search for the next whole record after damage.
// Read as a file, each record it hands on is decoded and must keep the
// decode properties; read again as a stream (forward only), the records are
// the same bytes, and are only read through; read in steps
// (stepped_check.h), they are what one reading gives.
#include "field_mutator.h"
#include "logs/ansi_records.h"
#include "reader_sink.h"
#include "stepped_check.h"
#include "support/test_sources.h"
#include "unit_sink.h"
#include "zivirozo/logs/input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zivirozo::logs::LogFormat;
    const std::span<const std::uint8_t> bytes(data, size);
    zivirozo::fuzzing::CheckingSink checking;
    zivirozo::logs::MemorySource file(bytes);
    zivirozo::logs::read_log(LogFormat::kAnsiRecords, file, checking);
    zivirozo::fuzzing::TouchingSink touching;
    zivirozo::logs::testing::ForwardOnlySource stream(bytes);
    zivirozo::logs::read_log(LogFormat::kAnsiRecords, stream, touching);
    zivirozo::fuzzing::check_read_in_steps<zivirozo::logs::ansi::RecordWalk>(
        bytes, LogFormat::kAnsiRecords, zivirozo::fuzzing::step_of(bytes));
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
    return zivirozo::fuzzing::mutate_ansi_records(data, size, max_size, seed);
}
