// Our reader of XML event exports (expat underneath): every event it hands
// on is laid out and decoded as the tool would; the same bytes as a stream.
#include "reader_sink.h"
#include "support/test_sources.h"
#include "zivirozo/logs/input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zivirozo::logs::LogFormat;
    zivirozo::fuzzing::CheckingSink sink;
    const std::span<const std::uint8_t> bytes(data, size);
    zivirozo::logs::MemorySource file(bytes);
    zivirozo::logs::read_log(LogFormat::kXmlEvents, file, sink);
    zivirozo::logs::testing::ForwardOnlySource stream(bytes);
    zivirozo::logs::read_log(LogFormat::kXmlEvents, stream, sink);
    // Recognition and the text export check look at the same head.
    (void)zivirozo::logs::recognise(
        bytes.first(std::min(bytes.size(), zivirozo::logs::kDescribedHead)));
    (void)zivirozo::logs::is_text_export(
        bytes.first(std::min(bytes.size(), zivirozo::logs::kDescribedHead)));
    return 0;
}
