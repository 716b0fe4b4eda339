/*
 * Takes the free space offset and both stored checksums from a chunk's first 512 bytes and
 * computes the header's own CRC beside them; comparing the two is left to the caller.
 */
#include "logs/evtx/chunk_header.h"

#include "logs/base/crc32.h"
#include "logs/evtx/cursor.h"

namespace zivirozo::logs::evtx {

std::optional<ChunkHeader> read_chunk_header(std::span<const std::uint8_t> chunk) {
    if (chunk.size() < kChunkHeaderSize) return std::nullopt;
    Cursor fields(chunk, 0, kChunkHeaderSize);
    ChunkHeader header;
    fields.seek(chunk_field::kFreeSpace);
    header.free_at = fields.u32();
    fields.seek(chunk_field::kRecordsChecksum);
    header.records_checksum = fields.u32();
    fields.seek(chunk_field::kHeaderChecksum);
    header.header_checksum = fields.u32();
    const auto header_bytes = chunk.first(kChunkHeaderSize);
    // The CRC of bytes 0 to 119 is carried into that of bytes 128 to 511, which leaves out the
    // flags and the stored checksum itself.
    header.header_crc = crc32(header_bytes.subspan(chunk_field::kChecksummedRest),
                              crc32(header_bytes.first(chunk_field::kFlags)));
    return header;
}

}  // namespace zivirozo::logs::evtx
