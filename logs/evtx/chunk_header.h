// The 512-byte header of an .evtx chunk: what the reader takes from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zivirozo::logs::evtx {

inline constexpr std::size_t kChunkHeaderSize = 512;
inline constexpr std::uint8_t kChunkSignature[8] = {'E', 'l', 'f', 'C', 'h', 'n', 'k', 0};

// Where the header keeps its fields. Its checksum covers the bytes before
// kFlags and those from kChecksummedRest to the header's end.
namespace chunk_field {
inline constexpr std::size_t kFreeSpace = 48;
inline constexpr std::size_t kRecordsChecksum = 52;
inline constexpr std::size_t kFlags = 120;
inline constexpr std::size_t kHeaderChecksum = 124;
inline constexpr std::size_t kChecksummedRest = 128;
}  // namespace chunk_field

struct ChunkHeader {
    std::uint32_t free_at = 0;           // where free space begins, from the chunk's start
    std::uint32_t records_checksum = 0;  // CRC-32 of the records, from the header to free_at
    std::uint32_t header_checksum = 0;   // CRC-32 of the header's checksummed bytes
    std::uint32_t header_crc = 0;        // what those bytes give
};

// The header at the start of `chunk`; nothing when fewer bytes than a header
// are there. The signature is not looked at.
std::optional<ChunkHeader> read_chunk_header(std::span<const std::uint8_t> chunk);

}  // namespace zivirozo::logs::evtx
