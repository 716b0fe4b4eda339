// Loading an input and telling its format from its first bytes.
#pragma once

#include <span>
#include <string>

#include "common/little_endian.h"

namespace zivirozo::tool {

enum class LogFormat { kEvtx, kEvt, kAnsiRecords, kUnknown };

// The format by content: the .evtx file signature, the .evt file header (its
// size 0x30 then "LfLe"), or a first record of at least 56 bytes with "LfLe".
LogFormat recognise(std::span<const std::uint8_t> head);

// Reads a whole file, or standard input for "-"; false with `error` set when
// it cannot.
bool load_input(const std::string& path, Bytes& out, std::string& error);

}  // namespace zivirozo::tool
