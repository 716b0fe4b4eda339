// Our reader of Windows XML event logs (.evtx), a whole file at a time: the
// file header, chunks after chunks, the header's counts against the chunks
// the file holds, and records recovered across chunks. One chunk on its own
// is fuzz_evtx_chunk's. A log that can be read in ranges of chunks (closed
// cleanly, holding the chunks its header counts) is read in ranges of one
// chunk too, which must give what the whole file's reading gives. One input
// in 64 (by a hash of its bytes) is also grown to a log of nine chunks
// (its chunks repeated), which the reader reads on threads: two threads must
// give what one gives. Every log is read in steps too (stepped_check.h).
#include <algorithm>
#include <string>
#include <vector>

#include "check_same.h"
#include "field_mutator.h"
#include "logs/evtx/chunk_ranges.h"
#include "logs/evtx/file_reader.h"
#include "reader_sink.h"
#include "stepped_check.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/input.h"

namespace {

constexpr std::size_t kFileHeader = 4096;
constexpr std::size_t kChunk = 65536;

// The input's header, then its chunks over and over up to nine chunks: more
// than the reader reads before starting threads.
std::vector<std::uint8_t> nine_chunks(std::span<const std::uint8_t> input) {
    std::vector<std::uint8_t> log(input.begin(), input.begin() + kFileHeader);
    const std::span<const std::uint8_t> chunks = input.subspan(kFileHeader);
    while (log.size() < kFileHeader + 9 * kChunk) {
        const std::size_t take = std::min(chunks.size(), kFileHeader + 9 * kChunk - log.size());
        log.insert(log.end(), chunks.begin(), chunks.begin() + static_cast<std::ptrdiff_t>(take));
    }
    return log;
}

// By a hash of bytes spread over the whole input (every 509th).
bool one_in_64(std::span<const std::uint8_t> input) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < input.size(); i += 509) hash = (hash ^ input[i]) * 16777619u;
    return hash % 64 == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace evtx = zivirozo::logs::evtx;
    zivirozo::fuzzing::CheckingSink sink;
    zivirozo::logs::MemorySource file({data, size});
    zivirozo::logs::read_log(zivirozo::logs::LogFormat::kEvtx, file, sink);

    const std::span<const std::uint8_t> input(data, size);
    if (size > kFileHeader && one_in_64(input)) {
        const std::vector<std::uint8_t> log = nine_chunks(input);
        zivirozo::logs::MemorySource grown(log);
        zivirozo::logs::testing::CollectingSink one;
        zivirozo::logs::read_log(zivirozo::logs::LogFormat::kEvtx, grown, one, 1);
        zivirozo::logs::testing::CollectingSink two;
        zivirozo::logs::read_log(zivirozo::logs::LogFormat::kEvtx, grown, two, 2);
        zivirozo::fuzzing::check_same(two, one, "read on two threads");
    }

    zivirozo::fuzzing::check_read_in_steps<evtx::FileWalk>(input, zivirozo::logs::LogFormat::kEvtx,
                                                           zivirozo::fuzzing::step_of(input));

    const std::vector<evtx::ChunkRange> ranges = evtx::plan_chunk_ranges(file, 1);
    if (ranges.empty()) return 0;
    zivirozo::logs::testing::CollectingSink whole;
    zivirozo::logs::read_log(zivirozo::logs::LogFormat::kEvtx, file, whole);
    zivirozo::logs::testing::CollectingSink joined;
    evtx::RangeTail tail;
    for (const evtx::ChunkRange& range : ranges)
        tail.add(evtx::read_chunk_range(file, range, joined));
    evtx::finish_chunk_ranges(tail, joined);
    zivirozo::fuzzing::check_same(joined, whole, "read in ranges");
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
    return zivirozo::fuzzing::mutate_evtx_file(data, size, max_size, seed);
}
