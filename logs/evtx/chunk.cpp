#include "logs/evtx/chunk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "logs/base/calendar.h"
#include "logs/base/crc32.h"
#include "logs/evtx/chunk_header.h"
#include "logs/evtx/cursor.h"
#include "logs/evtx/event_fields.h"
#include "logs/evtx/value_types.h"

namespace zivirozo::logs::evtx {
namespace {

constexpr std::uint32_t kRecordSignature = 0x00002A2A;  // "**\0\0"
constexpr std::size_t kRecordFraming = 28;  // signature, size, identifier, time, size copy
constexpr std::size_t kRecordHeader = 24;

// Where a record's header keeps its fields.
namespace record_field {
inline constexpr std::size_t kSize = 4;
inline constexpr std::size_t kNumber = 8;
inline constexpr std::size_t kTimeWritten = 16;
}  // namespace record_field

std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(load_le(bytes.data() + at, 4));
}

}  // namespace

bool all_zero(std::span<const std::uint8_t> bytes) {
    // Zero throughout when the first byte is zero and each byte equals the next.
    return bytes.empty() ||
           (bytes[0] == 0 && std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0);
}

bool has_chunk_signature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof kChunkSignature &&
           std::equal(std::begin(kChunkSignature), std::end(kChunkSignature), bytes.begin());
}

namespace {

// The size of a well-framed record at `at` within `limit`, or 0.
std::size_t framed_record(std::span<const std::uint8_t> chunk, std::size_t at, std::size_t limit) {
    if (limit < at || limit - at < kRecordFraming) return 0;
    if (u32_at(chunk, at) != kRecordSignature) return 0;
    const std::size_t size = u32_at(chunk, at + record_field::kSize);
    if (size < kRecordFraming || size > limit - at || u32_at(chunk, at + size - 4) != size)
        return 0;
    return size;
}

ProblemPlace record_place(const ChunkPlace& place, std::uint64_t number, std::size_t at) {
    ProblemPlace where = chunk_at(place);
    where.record = number;
    where.offset = place.file_offset + at;
    return where;
}

// Marks every record it passes on as recovered.
class RecoveredSink final : public ForwardingSink {
  public:
    using ForwardingSink::ForwardingSink;
    void record(const InputRecord& r) override { sink_.record({r.event, r.ansi_record, true}); }
};

}  // namespace

std::string chunk_name(const ChunkPlace& place) {
    return place_text(chunk_at(place));
}

ProblemPlace chunk_at(const ChunkPlace& place) {
    return ProblemPlace::in_chunk(place.number, place.file_offset);
}

bool ChunkReader::read_record(std::span<const std::uint8_t> chunk, std::size_t at, std::size_t size,
                              RecordSink& sink, std::string& why) {
    event_.record_number = load_le(chunk.data() + at + record_field::kNumber, 8);
    const std::uint64_t written = load_le(chunk.data() + at + record_field::kTimeWritten, 8);
    event_.time_written = unix_seconds_of_filetime(written, event_.time_written_ticks);
    try {
        const RecordScope scope{chunk, definitions_, fragment_};
        parse_fragment(chunk, at + kRecordHeader, at + size - 4, definitions_, fragment_);
        read_identity(scope, event_);
        // A record the sink will only count is handed on without its text.
        const bool source = sink.wants_source(event_);
        if (source)
            read_source(scope, event_);
        else
            event_.source.clear();
        if (source && sink.wants_details(event_)) {
            details_empty_ = false;
            read_details(scope, event_, strings_, sink.wants_details_text(event_));
            // Asked for by a run whose options want channels (a Log, an event
            // stream, Python), never by the tool.
            if (std::string* channel = sink.channel_out(event_)) read_channel(scope, *channel);
        } else if (!details_empty_) {
            // Most records in a row are only counted: emptied once.
            clear_details(event_, strings_);
            details_empty_ = true;
        }
    } catch (const Malformed& error) {
        why = error.what();
        return false;
    }
    return true;
}

void ChunkReader::recover(std::span<const std::uint8_t> chunk, std::size_t from,
                          const ChunkPlace& place, RecordSink& sink) {
    RecoveredSink recovered(sink);
    std::size_t fragments = 0;
    std::string why;
    // Records need not start at any alignment: every byte that can start a
    // signature is a candidate.
    for (std::size_t at = from; at + kRecordFraming <= chunk.size() && !sink.stopped();) {
        const void* star =
            std::memchr(chunk.data() + at, 0x2A, chunk.size() - kRecordFraming + 1 - at);
        if (star == nullptr) break;
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(star) - chunk.data());
        const std::size_t size = framed_record(chunk, at, chunk.size());
        if (size == 0) {
            ++at;
            continue;
        }
        if (read_record(chunk, at, size, recovered, why)) {
            recovered.record({event_, {}, true});
            at += size;
        } else {
            ++fragments;
            ++at;
        }
    }
    if (fragments > 0)
        sink.note({}, chunk_name(place) + ": " + std::to_string(fragments) +
                          " fragments of old records in free space could not be recovered");
}

void ChunkReader::read(std::span<const std::uint8_t> bytes, const ChunkPlace& place,
                       RecordSink& sink, bool as_recovered) {
    definitions_.clear();
    bytes = bytes.first(std::min(bytes.size(), kChunkSize));
    const bool cut = bytes.size() < kChunkSize;
    const std::string truncated =
        "the file ends " + std::to_string(bytes.size()) + " bytes into the chunk (truncated)";
    if (all_zero(bytes)) return;  // space the log has not used yet
    if (bytes.size() < kChunkHeaderSize) {
        sink.unreadable(ProblemKind::kTruncated, chunk_at(place),
                        truncated + ", inside its header");
        return;
    }
    if (!has_chunk_signature(bytes)) {
        sink.unreadable(ProblemKind::kDamagedChunk, chunk_at(place), kNoChunkSignature);
        return;
    }

    const ChunkHeader header = *read_chunk_header(bytes);  // the bytes hold it: checked above
    // A whole chunk before the records wanted is passed over when its header,
    // checked, says so; a damaged or cut one is read as ever. Its free space
    // may still hold an old copy of a later record: that is scanned.
    if (header.header_crc == header.header_checksum && !cut &&
        header.first_record_id <= header.last_record_id &&
        header.last_record_id <= sink.after_record() && header.free_at >= kChunkHeaderSize &&
        header.free_at <= kChunkSize) {
        recover(bytes, header.free_at, place, sink);
        return;
    }
    bool flagged = false;  // a checksum failed: every record of the chain counts as recovered
    if (header.header_crc != header.header_checksum) {
        sink.unreadable(
            ProblemKind::kDamagedChunk, chunk_at(place),
            "chunk header checksum mismatch; its records are read and marked recovered");
        flagged = true;
    }
    std::size_t free_at = header.free_at;
    const bool free_at_known = free_at >= kChunkHeaderSize && free_at <= kChunkSize;
    if (!free_at_known) {
        sink.unreadable(ProblemKind::kDamagedChunk, chunk_at(place),
                        "the free space offset " + hex_text(free_at) +
                            " lies outside the chunk; its records are read "
                            "up to the first break in their chain");
        free_at = kChunkSize;
    }

    // The records' checksum is taken before their chain is walked: the walk
    // reads each record's two ends, which the checksum's one sweep over the
    // chunk has then brought near. It counts only when the chain is whole.
    const bool checked = !flagged && free_at_known && free_at <= bytes.size();
    const bool records_match =
        !checked || crc32(bytes.subspan(kChunkHeaderSize, free_at - kChunkHeaderSize)) ==
                        header.records_checksum;

    // The chain of records, up to its end or its first break.
    struct Framed {
        std::size_t at, size;
    };
    std::vector<Framed> chain;
    const std::size_t chain_end = std::min(free_at, bytes.size());
    std::size_t at = kChunkHeaderSize;
    bool broken = false;
    while (at < chain_end) {
        const std::size_t size = framed_record(bytes, at, chain_end);
        if (size == 0) {
            // Zero bytes may come before the free space offset; a record cut
            // by the end of the file is the truncation, told below.
            if (all_zero(bytes.subspan(at, chain_end - at))) break;
            if (cut && chain_end == bytes.size() && bytes.size() - at >= 8 &&
                u32_at(bytes, at) == kRecordSignature &&
                u32_at(bytes, at + record_field::kSize) > bytes.size() - at &&
                u32_at(bytes, at + record_field::kSize) <= free_at - at)
                break;
            if (cut && bytes.size() - at < 8) break;
            sink.unreadable(ProblemKind::kDamagedChunk, chunk_at(place),
                            "damaged record at offset " + hex_text(place.file_offset + at) +
                                "; the records after it are recovered where possible");
            broken = true;
            break;
        }
        chain.push_back({at, size});
        at += size;
    }
    if (!broken && !records_match) {
        sink.unreadable(ProblemKind::kDamagedChunk, chunk_at(place),
                        "records checksum mismatch; its records are read and marked recovered");
        flagged = true;
    }
    if (cut)
        sink.unreadable(ProblemKind::kTruncated, chunk_at(place),
                        truncated + "; the " + std::to_string(chain.size()) +
                            " whole records before the cut are read");

    const bool recovered = flagged || as_recovered;
    std::string why;
    for (const Framed& record : chain) {
        if (sink.stopped()) return;
        if (read_record(bytes, record.at, record.size, sink, why))
            sink.record({event_, {}, recovered});
        else
            sink.unreadable(ProblemKind::kDamagedRecord,
                            record_place(place, event_.record_number, record.at),
                            "its event cannot be read: " + why);
    }
    recover(bytes, broken ? at + 1 : std::max(at, chain_end), place, sink);
}

void read_chunk(std::span<const std::uint8_t> bytes, const ChunkPlace& place, RecordSink& sink) {
    ChunkReader().read(bytes, place, sink);
}

}  // namespace zivirozo::logs::evtx
