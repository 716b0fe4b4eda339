// The host tool's reader of legacy event logs (.evt), through libevt and the tool's own recovery.
#include "log_readers.h"
#include "reader_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zivirozo::fuzzing::CheckingSink sink;
    zivirozo::tool::read_evt(std::span<const std::uint8_t>(data, size), sink);
    return 0;
}
