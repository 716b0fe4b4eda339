// Our reader of legacy event logs (.evt).
#include "logreader/evt/evt_reader.h"
#include "reader_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zivirozo::fuzzing::CheckingSink sink;
    zivirozo::tool::MemorySource source(std::span<const std::uint8_t>(data, size));
    zivirozo::tool::evt::read(source, sink);
    return 0;
}
