// The host tool's reader of Windows XML event logs (.evtx), through libevtx and the tool's own
// structure checks.
#include "log_readers.h"
#include "reader_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zivirozo::fuzzing::CheckingSink sink;
    zivirozo::tool::read_evtx(std::span<const std::uint8_t>(data, size), sink);
    return 0;
}
