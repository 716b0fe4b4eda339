// Our reader of Windows XML event logs (.evtx): the whole-file entry over the
// input in memory, and the per-chunk entry over the input as one chunk.
#include "logs/evtx/chunk.h"
#include "logs/evtx/file_reader.h"
#include "reader_sink.h"
#include "zivirozo/logs/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    zivirozo::fuzzing::CheckingSink sink;
    zivirozo::logs::MemorySource source(input);
    zivirozo::logs::evtx::read(source, sink);
    zivirozo::logs::evtx::read_chunk(input.first(std::min<std::size_t>(size, 65536)), {0, 0x1000},
                                     sink);
    return 0;
}
