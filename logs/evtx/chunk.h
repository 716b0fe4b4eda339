// One 64 KiB chunk of an .evtx file: its header and checksums, the chain of
// records from its header to its free space, and the old records that free
// space and damaged stretches still hold. Its names and templates are
// chunk-relative, so a chunk is read on its own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "logs/evtx/binary_xml.h"
#include "logs/evtx/chunk_header.h"
#include "logs/place_text.h"
#include "logs/string_slots.h"
#include "zivirozo/logs/event.h"
#include "zivirozo/logs/record_sink.h"

namespace zivirozo::logs::evtx {

inline constexpr std::size_t kFileHeaderBlock = 4096;
inline constexpr std::size_t kChunkSize = 65536;

// Where a chunk lies: its index in the file and its offset.
struct ChunkPlace {
    std::uint64_t number = 0;
    std::uint64_t file_offset = 0;
};

// "chunk 3 at offset 0x34000"
std::string chunk_name(const ChunkPlace& place);

// The chunk as a problem's place.
ProblemPlace chunk_at(const ChunkPlace& place);

inline constexpr std::string_view kNoChunkSignature = "no chunk signature";

// Whether the bytes start with a chunk's signature; whether they are all zero
// (space the log has not used yet).
bool has_chunk_signature(std::span<const std::uint8_t> bytes);
bool all_zero(std::span<const std::uint8_t> bytes);

class ChunkReader {
  public:
    // Reads the chunk in `bytes` (fewer than 64 KiB when the file is cut
    // inside it). The records of its chain go to the sink as they are;
    // records found after a break in the chain or in free space, and every
    // record of a chunk whose checksums fail or that `as_recovered` marks,
    // go to it as recovered. Damage is reported with its place.
    void read(std::span<const std::uint8_t> bytes, const ChunkPlace& place, RecordSink& sink,
              bool as_recovered = false);

  private:
    // Reads the record at chunk offset `at` of `size` bytes; false when its
    // event cannot be read, with the reason in `why`.
    bool read_record(std::span<const std::uint8_t> chunk, std::size_t at, std::size_t size,
                     RecordSink& sink, std::string& why);
    void recover(std::span<const std::uint8_t> chunk, std::size_t from, const ChunkPlace& place,
                 RecordSink& sink);

    ChunkDefinitions definitions_;
    Fragment fragment_;
    LogEvent event_;
    StringSlots strings_;         // the room of the strings a record had beyond the next one's
    bool details_empty_ = false;  // event_ holds no details: clear_details has nothing to do
};

// The per-chunk entry for callers that hold one chunk's bytes (tests, fuzzers).
void read_chunk(std::span<const std::uint8_t> bytes, const ChunkPlace& place, RecordSink& sink);

}  // namespace zivirozo::logs::evtx
