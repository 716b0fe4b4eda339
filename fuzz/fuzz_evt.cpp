// Our reader of legacy event logs (.evt).
#include "field_mutator.h"
#include "reader_sink.h"
#include "support/test_sources.h"
#include "zivirozo/logs/input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zivirozo::logs::LogFormat;
    zivirozo::fuzzing::CheckingSink sink;
    const std::span<const std::uint8_t> bytes(data, size);
    zivirozo::logs::MemorySource file(bytes);
    zivirozo::logs::read_log(LogFormat::kEvt, file, sink);
    // The same bytes as a stream, read forward only.
    zivirozo::logs::testing::ForwardOnlySource stream(bytes);
    zivirozo::logs::read_log(LogFormat::kEvt, stream, sink);
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
    return zivirozo::fuzzing::mutate_evt_file(data, size, max_size, seed);
}
