// An .evt file of its header and a short run of records (a few KiB): the
// header's bookkeeping, the end-of-file record, the chain of records around
// the end of the file when the log wraps, the records' fields, and the free
// space after the chain; read as a file and as a stream, and as a file in
// steps (stepped_check.h).
#include "field_mutator.h"
#include "logs/evt/file_reader.h"
#include "stepped_check.h"
#include "support/test_sources.h"
#include "unit_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    zivirozo::fuzzing::TouchingSink sink;
    zivirozo::logs::MemorySource file(bytes);
    zivirozo::logs::evt::read(file, sink);
    zivirozo::logs::testing::ForwardOnlySource stream(bytes);
    zivirozo::logs::evt::read(stream, sink);
    zivirozo::fuzzing::check_read_in_steps<zivirozo::logs::evt::FileWalk>(
        bytes, zivirozo::logs::LogFormat::kEvt, zivirozo::fuzzing::step_of(bytes));
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
    return zivirozo::fuzzing::mutate_evt_file(data, size, max_size, seed);
}
