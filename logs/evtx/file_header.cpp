#include "file_header.h"

#include <algorithm>

#include "chunk.h"
#include "common/crc32.h"
#include "cursor.h"

namespace zivirozo::logs::evtx {
namespace {

constexpr std::uint8_t kFileSignature[8] = {'E', 'l', 'f', 'F', 'i', 'l', 'e', 0};
constexpr std::size_t kChecked = 120;  // the checksum covers the header's first 120 bytes
constexpr std::uint32_t kDirty = 0x0001;

}  // namespace

FileHeader read_file_header(std::span<const std::uint8_t> bytes, std::string& problem) {
    FileHeader header;
    problem.clear();
    if (bytes.size() < kFileHeaderBlock) {
        problem = "the file header is cut short: the file ends at offset " +
                  hex_text(bytes.size()) + ", inside its 4096-byte header";
        return header;
    }
    if (!std::equal(std::begin(kFileSignature), std::end(kFileSignature), bytes.begin())) {
        problem = "no file signature; the chunks are read as they are";
        return header;
    }
    header.next_record = load_le(bytes.data() + 24, 8);
    header.chunks = static_cast<std::uint16_t>(load_le(bytes.data() + 42, 2));
    header.dirty = (load_le(bytes.data() + 120, 4) & kDirty) != 0;
    if (crc32(bytes.first(kChecked)) != load_le(bytes.data() + 124, 4)) {
        problem = "checksum mismatch";
        return header;
    }
    header.trusted = true;
    return header;
}

}  // namespace zivirozo::logs::evtx
