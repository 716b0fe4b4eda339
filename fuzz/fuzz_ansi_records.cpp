// The host tool's reader of files of ANSI event log records laid back to back.
#include "log_readers.h"
#include "reader_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zivirozo::fuzzing::CheckingSink sink;
    zivirozo::tool::read_ansi_records(std::span<const std::uint8_t>(data, size), sink);
    return 0;
}
