// Opening an input, and telling its format from its first bytes.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "common/little_endian.h"
#include "logreader/byte_source.h"

namespace zivirozo::tool {

enum class LogFormat { kEvtx, kEvt, kAnsiRecords, kUnknown };

// The format by content: the .evtx file signature, the .evt file header (its
// size 0x30 then "LfLe"), or a first record of at least 56 bytes with "LfLe".
LogFormat recognise(std::span<const std::uint8_t> head);

// The bytes recognise() needs to tell the format.
inline constexpr std::size_t kRecognisedHead = 8;

// Opens a file, or standard input for "-": read at any offset when it is a
// regular file, front to back otherwise (standard input, a pipe, a device).
// Null, with `error` set, when it cannot be opened.
std::unique_ptr<ByteSource> open_input(const std::string& path, std::string& error);

// Reads a source from its start to its end into `out`; false with `error`
// set when a read fails.
bool read_whole(ByteSource& source, Bytes& out, std::string& error);

// Reads a whole file, or standard input for "-"; false with `error` set when
// it cannot.
bool load_input(const std::string& path, Bytes& out, std::string& error);

}  // namespace zivirozo::tool
