// Our reader of Windows XML event logs (.evtx), a whole file at a time: the
// file header, chunks after chunks, the header's counts against the chunks
// the file holds, and records recovered across chunks. One chunk on its own
// is fuzz_evtx_chunk's.
#include "field_mutator.h"
#include "reader_sink.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zivirozo::fuzzing::CheckingSink sink;
    zivirozo::logs::MemorySource file({data, size});
    zivirozo::logs::read_log(zivirozo::logs::LogFormat::kEvtx, file, sink);
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
    return zivirozo::fuzzing::mutate_evtx_file(data, size, max_size, seed);
}
