#include "logs/evtx/file_header.h"

#include <algorithm>

#include "logs/base/crc32.h"
#include "logs/evtx/chunk.h"
#include "logs/evtx/cursor.h"

namespace zivirozo::logs::evtx {
namespace {

constexpr std::uint32_t kDirty = 0x0001;

// Where the header keeps its fields; the checksum covers the bytes before kFlags.
namespace field {
inline constexpr std::size_t kNextRecord = 24;
inline constexpr std::size_t kChunkCount = 42;
inline constexpr std::size_t kFlags = 120;
inline constexpr std::size_t kChecksum = 124;
}  // namespace field

}  // namespace

bool recognises(std::span<const std::uint8_t> head) {
    return head.size() >= sizeof kFileSignature &&
           std::equal(std::begin(kFileSignature), std::end(kFileSignature), head.begin());
}

FileHeader read_file_header(std::span<const std::uint8_t> bytes, std::string& problem) {
    FileHeader header;
    problem.clear();
    if (bytes.size() < kFileHeaderBlock) {
        problem = "the file header is cut short: the file ends at offset " +
                  hex_text(bytes.size()) + ", inside its 4096-byte header";
        return header;
    }
    if (!recognises(bytes)) {
        problem = "no file signature; the chunks are read as they are";
        return header;
    }
    header.next_record = load_le(bytes.data() + field::kNextRecord, 8);
    header.chunks = static_cast<std::uint16_t>(load_le(bytes.data() + field::kChunkCount, 2));
    header.dirty = (load_le(bytes.data() + field::kFlags, 4) & kDirty) != 0;
    if (crc32(bytes.first(field::kFlags)) != load_le(bytes.data() + field::kChecksum, 4)) {
        problem = "checksum mismatch";
        return header;
    }
    header.trusted = true;
    return header;
}

}  // namespace zivirozo::logs::evtx
