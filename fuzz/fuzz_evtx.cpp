// Our reader of Windows XML event logs (.evtx): the input as a whole file,
// and the input as the one chunk of a file whose header the harness supplies
// (a clean header of one chunk), so that a mutation need not keep a file
// header whole to reach the chunk's code.
#include <algorithm>
#include <cstring>
#include <vector>

#include "logwriter/evtx_writer.h"
#include "logwriter/log_output.h"
#include "reader_sink.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/input.h"

namespace {

constexpr std::size_t kFileHeader = 4096;
constexpr std::size_t kChunk = 65536;

// The file header of a one-chunk log, as the writer makes it.
std::vector<std::uint8_t> one_chunk_header() {
    zivirozo::logs::Bytes log;
    zivirozo::logs::BytesOutput out(log);
    zivirozo::logs::EvtxWriter writer(out);
    writer.add(zivirozo::logs::LogEvent{});
    writer.finish();
    log.resize(kFileHeader);
    return log;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zivirozo::logs::LogFormat;
    static const std::vector<std::uint8_t> header = one_chunk_header();
    const std::span<const std::uint8_t> input(data, size);
    zivirozo::fuzzing::CheckingSink sink;
    zivirozo::logs::MemorySource file(input);
    zivirozo::logs::read_log(LogFormat::kEvtx, file, sink);

    std::vector<std::uint8_t> one_chunk(header);
    one_chunk.resize(kFileHeader + kChunk);
    std::memcpy(one_chunk.data() + kFileHeader, data, std::min(size, kChunk));
    zivirozo::logs::MemorySource chunk(one_chunk);
    zivirozo::logs::read_log(LogFormat::kEvtx, chunk, sink);
    return 0;
}
