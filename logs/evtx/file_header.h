// The 4096-byte header of an .evtx file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zivirozo::logs::evtx {

inline constexpr std::uint8_t kFileSignature[8] = {'E', 'l', 'f', 'F', 'i', 'l', 'e', 0};

// Whether `head` begins with the file signature.
bool recognises(std::span<const std::uint8_t> head);

struct FileHeader {
    std::uint64_t next_record = 0;  // the number the log gives its next record
    std::uint16_t chunks = 0;       // chunks the header counts
    bool dirty = false;             // not closed cleanly: the counts may lag behind the chunks
    bool trusted = false;           // signature and checksum hold
};

// Reads the header from the first bytes of the file; `problem` says what is
// wrong with it, in our words, or stays empty.
FileHeader read_file_header(std::span<const std::uint8_t> bytes, std::string& problem);

}  // namespace zivirozo::logs::evtx
