// Our reader of Windows XML event logs (.evtx), a whole file at a time: the
// file header, chunks after chunks, the header's counts against the chunks
// the file holds, and records recovered across chunks. One chunk on its own
// is fuzz_evtx_chunk's. A log that can be read in ranges of chunks (closed
// cleanly, holding the chunks its header counts) is read in ranges of one
// chunk too, which must give what the whole file's reading gives. One input
// in 64 (by a hash of its bytes) is also grown to a log of nine chunks
// (its chunks repeated), which the reader reads on threads: two threads must
// give what one gives.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "field_mutator.h"
#include "logs/evtx/chunk_ranges.h"
#include "reader_sink.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/input.h"

namespace {

// Everything a reader hands on, as text.
class RecordingSink final : public zivirozo::logs::RecordSink {
  public:
    void record(const zivirozo::logs::InputRecord& r) override {
        const zivirozo::logs::LogEvent& e = r.event;
        text += "record " + std::to_string(e.record_number) + (r.recovered ? " recovered " : " ") +
                std::to_string(e.event_id) + " " + std::to_string(e.time_generated) + " " +
                e.source + " " + e.computer + " " + e.user_sid + " " +
                std::to_string(e.data.size());
        for (const std::string& s : e.strings) text += "|" + s;
        text += "\n";
    }
    void unreadable(std::string_view where, std::string_view what) override {
        text.append("unreadable ").append(where).append(": ").append(what).append("\n");
    }
    void note(std::string_view what) override { text.append("note ").append(what).append("\n"); }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool wants_details(const zivirozo::logs::LogEvent&) const override { return true; }
    bool stopped() const override { return false; }

    std::string text;
};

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

void check_same(const RecordingSink& got, const RecordingSink& want, const char* how) {
    if (got.text == want.text) return;
    std::fprintf(stderr, "%s:\n%s\nread whole on one thread:\n%s\n", how, got.text.c_str(),
                 want.text.c_str());
    std::abort();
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
        RecordingSink one;
        zivirozo::logs::read_log(zivirozo::logs::LogFormat::kEvtx, grown, one, 1);
        RecordingSink two;
        zivirozo::logs::read_log(zivirozo::logs::LogFormat::kEvtx, grown, two, 2);
        check_same(two, one, "read on two threads");
    }

    const std::vector<evtx::ChunkRange> ranges = evtx::plan_chunk_ranges(file, 1);
    if (ranges.empty()) return 0;
    RecordingSink whole;
    zivirozo::logs::read_log(zivirozo::logs::LogFormat::kEvtx, file, whole);
    RecordingSink joined;
    evtx::RangeTail tail;
    for (const evtx::ChunkRange& range : ranges)
        tail.add(evtx::read_chunk_range(file, range, joined));
    evtx::finish_chunk_ranges(tail, joined);
    check_same(joined, whole, "read in ranges");
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
    return zivirozo::fuzzing::mutate_evtx_file(data, size, max_size, seed);
}
