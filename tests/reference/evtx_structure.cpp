// The chunk layout of .evtx files: a 4096-byte file header, then 64 KiB
// chunks, each a 512-byte header and a chain of records up to its free space.
#include <algorithm>
#include <cstdio>
#include <string>

#include "logs/base/crc32.h"
#include "logs/base/little_endian.h"
#include "reference_readers.h"

namespace zivirozo::logs::reference {
namespace {

constexpr std::size_t kFileHeaderBlock = 4096;
constexpr std::size_t kChunkSize = 65536;
constexpr std::size_t kChunkHeaderSize = 512;
constexpr std::uint32_t kRecordSignature = 0x00002A2A;
constexpr std::size_t kRecordFraming = 28;  // signature, size, identifier, time, size copy

std::string hex_offset(std::size_t offset) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%zX", offset);
    return text;
}

bool all_zero(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

std::string chunk_name(std::size_t index, std::size_t at) {
    return "chunk " + std::to_string(index) + " at offset " + hex_offset(at);
}

// Walks the records of a chunk with a sound header and reports the first
// break in the chain. The free space may begin with zero bytes before its
// offset. Returns whether the chain held.
bool check_records(std::span<const std::uint8_t> chunk, std::size_t index, std::size_t chunk_at,
                   RecordSink& sink, std::vector<ChainedRecord>& chain) {
    const std::size_t free_at = get_le<std::uint32_t>(chunk, 48);
    std::size_t at = kChunkHeaderSize;
    while (at < free_at) {
        const auto rest = chunk.subspan(at, free_at - at);
        if (all_zero(rest)) return true;
        const std::size_t size = rest.size() >= 8 ? get_le<std::uint32_t>(rest, 4) : 0;
        if (rest.size() < kRecordFraming || get_le<std::uint32_t>(rest, 0) != kRecordSignature ||
            size < kRecordFraming || size > rest.size() ||
            get_le<std::uint32_t>(rest, size - 4) != size) {
            reference_unreadable(sink, chunk_name(index, chunk_at),
                                 "damaged record at offset " + hex_offset(chunk_at + at) +
                                     "; the records after it are recovered where possible");
            return false;
        }
        chain.push_back({get_le<std::uint64_t>(rest, 8), chunk_at + at});
        at += size;
    }
    return true;
}

}  // namespace

std::vector<ChainedRecord> check_evtx_structure(std::span<const std::uint8_t> file,
                                                RecordSink& sink) {
    std::vector<ChainedRecord> chain;
    if (file.size() < kFileHeaderBlock) {
        reference_unreadable(
            sink, "file header",
            "the file ends at offset " + hex_offset(file.size()) + ", inside its 4096-byte header");
        return chain;
    }
    if (crc32(file.first(120)) != get_le<std::uint32_t>(file, 124))
        reference_unreadable(sink, "file header", "checksum mismatch");

    // A dirty file may hold more chunks than its header counts, never fewer;
    // a file cut inside a chunk is reported at that chunk below.
    const std::size_t counted = get_le<std::uint16_t>(file, 42);
    const std::size_t whole = (file.size() - kFileHeaderBlock) / kChunkSize;
    if (whole < counted && (file.size() - kFileHeaderBlock) % kChunkSize == 0)
        reference_unreadable(sink, "file",
                             "the header counts " + std::to_string(counted) +
                                 " chunks, the file holds " + std::to_string(whole) +
                                 " (truncated)");
    for (std::size_t at = kFileHeaderBlock, index = 0; at < file.size();
         at += kChunkSize, ++index) {
        if (file.size() - at < kChunkSize) {
            if (!all_zero(file.subspan(at)))
                reference_unreadable(sink, chunk_name(index, at),
                                     "the file ends " + std::to_string(file.size() - at) +
                                         " bytes into the chunk (truncated)");
            return chain;
        }
        const auto chunk = file.subspan(at, kChunkSize);
        if (all_zero(chunk)) continue;  // space the log has not used yet
        static constexpr std::uint8_t kSignature[8] = {'E', 'l', 'f', 'C', 'h', 'n', 'k', 0};
        if (!std::equal(std::begin(kSignature), std::end(kSignature), chunk.begin())) {
            reference_unreadable(sink, chunk_name(index, at), "no chunk signature");
            continue;
        }
        const std::uint32_t header_crc =
            crc32(chunk.subspan(128, kChunkHeaderSize - 128), crc32(chunk.first(120)));
        const std::size_t free_at = get_le<std::uint32_t>(chunk, 48);
        if (header_crc != get_le<std::uint32_t>(chunk, 124) || free_at < kChunkHeaderSize ||
            free_at > kChunkSize) {
            reference_unreadable(sink, chunk_name(index, at), "damaged chunk header");
            continue;
        }
        if (check_records(chunk, index, at, sink, chain) &&
            crc32(chunk.subspan(kChunkHeaderSize, free_at - kChunkHeaderSize)) !=
                get_le<std::uint32_t>(chunk, 52))
            reference_unreadable(sink, chunk_name(index, at), "records checksum mismatch");
    }
    return chain;
}

}  // namespace zivirozo::logs::reference
