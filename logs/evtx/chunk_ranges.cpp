#include "logs/evtx/chunk_ranges.h"

#include <string>

#include "logs/evtx/chunk.h"
#include "logs/evtx/file_header.h"

namespace zivirozo::logs::evtx {
namespace {

// The header of a log that can be read in ranges; none for any other input.
std::optional<FileHeader> splittable_header(ByteSource& input) {
    const auto size = input.size();
    if (!size || !input.seekable()) return std::nullopt;
    std::vector<std::uint8_t> block(kFileHeaderBlock);
    if (input.read_at(0, block) != block.size()) return std::nullopt;
    std::string problem;
    const FileHeader header = read_file_header(block, problem);
    if (!problem.empty() || !header.trusted || header.dirty) return std::nullopt;
    if (*size != kFileHeaderBlock + std::uint64_t{header.chunks} * kChunkSize) return std::nullopt;
    return header;
}

// Between the chunk reader and the caller's sink: live records go on, the
// rest is kept for the joining.
class RangeSink final : public ForwardingSink {
  public:
    RangeSink(RecordSink& sink, RangeTail& tail) : ForwardingSink(sink), tail_(tail) {}

    void record(const InputRecord& r) override {
        if (r.recovered) {
            if (!tail_.live.contains(r.event.record_number)) tail_.recovered.push_back(r.event);
            return;
        }
        tail_.live.add(r.event.record_number);
        if (r.event.record_number >= tail_.next_record) ++tail_.past_header;
        sink_.record(r);
    }
    // The progress of a range says nothing of the file's.
    void progress(std::uint64_t, std::uint64_t) override {}

  private:
    RangeTail& tail_;
};

}  // namespace

std::vector<ChunkRange> plan_chunk_ranges(ByteSource& input, std::uint64_t per_range) {
    const auto header = splittable_header(input);
    if (!header || per_range == 0 || header->chunks <= per_range) return {};
    std::vector<ChunkRange> ranges;
    for (std::uint64_t first = 0; first < header->chunks; first += per_range)
        ranges.push_back({first, std::min<std::uint64_t>(per_range, header->chunks - first)});
    return ranges;
}

void RangeTail::add(RangeTail&& later) {
    live.add(later.live);
    for (LogEvent& event : later.recovered) recovered.push_back(std::move(event));
    past_header += later.past_header;
    next_record = later.next_record;
}

RangeTail read_chunk_range(ByteSource& input, const ChunkRange& range, RecordSink& sink) {
    RangeTail tail;
    const auto header = splittable_header(input);
    if (!header) {
        sink.unreadable(ProblemKind::kReadError, ProblemPlace::named(PlacePart::kFile),
                        "the log is no longer the one its ranges were planned for");
        return tail;
    }
    tail.next_record = header->next_record;
    RangeSink ranged(sink, tail);
    ChunkReader reader;
    std::vector<std::uint8_t> bytes(kChunkSize);
    const std::uint64_t end = std::min<std::uint64_t>(range.first + range.count, header->chunks);
    for (std::uint64_t number = range.first; number < end && !sink.stopped(); ++number) {
        const ChunkPlace place{number, kFileHeaderBlock + number * kChunkSize};
        bytes.resize(kChunkSize);
        bytes.resize(input.read_at(place.file_offset, bytes));
        if (bytes.size() < kChunkSize) {
            sink.unreadable(ProblemKind::kTruncated,
                            ProblemPlace::at_offset(place.file_offset + bytes.size()),
                            input.error().empty() ? "the file ends early" : input.error());
            break;
        }
        reader.read(bytes, place, ranged, false);
    }
    return tail;
}

void finish_chunk_ranges(RangeTail& tail, RecordSink& sink) {
    if (tail.past_header > 0) sink.note({}, past_header_note(tail.past_header, tail.next_record));
    hand_on_recovered(tail.recovered, tail.live, sink);
}

}  // namespace zivirozo::logs::evtx
