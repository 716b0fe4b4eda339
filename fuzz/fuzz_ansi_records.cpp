// Our reader of files of ANSI event log records laid back to back.
#include "logreader/ansi_records.h"
#include "reader_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zivirozo::fuzzing::CheckingSink sink;
    zivirozo::tool::MemorySource source(std::span<const std::uint8_t>(data, size));
    zivirozo::tool::ansi::read(source, sink);
    return 0;
}
