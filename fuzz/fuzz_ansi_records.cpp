// Our reader of files of ANSI event log records laid back to back.
#include "forward_source.h"
#include "logs/ansi_records.h"
#include "reader_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zivirozo::fuzzing::CheckingSink sink;
    const std::span<const std::uint8_t> bytes(data, size);
    zivirozo::logs::MemorySource file(bytes);
    zivirozo::logs::ansi::read(file, sink);
    // The same bytes as a stream, read forward only.
    zivirozo::fuzzing::ForwardSource stream(bytes);
    zivirozo::logs::ansi::read(stream, sink);
    return 0;
}
