// Our reader of legacy event logs (.evt).
#include "forward_source.h"
#include "logs/evt/evt_reader.h"
#include "reader_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zivirozo::fuzzing::CheckingSink sink;
    const std::span<const std::uint8_t> bytes(data, size);
    zivirozo::logs::MemorySource file(bytes);
    zivirozo::logs::evt::read(file, sink);
    // The same bytes as a stream, read forward only.
    zivirozo::fuzzing::ForwardSource stream(bytes);
    zivirozo::logs::evt::read(stream, sink);
    return 0;
}
