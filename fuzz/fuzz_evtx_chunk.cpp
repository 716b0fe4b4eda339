// One .evtx chunk, read on its own as the file reader reads each of its
// chunks: header and checksums, the chain of records, their binary XML, and
// the old records that free space holds. The input is the start of the
// chunk; the rest of its 64 KiB is zeros, as the free space of a chunk the
// log has not filled. (A chunk cut by the end of the file is fuzz_evtx's.)
#include <algorithm>
#include <array>
#include <cstring>

#include "field_mutator.h"
#include "logs/evtx/chunk.h"
#include "unit_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace evtx = zivirozo::logs::evtx;
    static std::array<std::uint8_t, evtx::kChunkSize> chunk;
    size = std::min(size, chunk.size());
    std::memcpy(chunk.data(), data, size);
    std::memset(chunk.data() + size, 0, chunk.size() - size);
    zivirozo::fuzzing::TouchingSink sink;
    evtx::read_chunk(chunk, {0, evtx::kFileHeaderBlock}, sink);
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
    return zivirozo::fuzzing::mutate_evtx_chunk(data, size, max_size, seed);
}
