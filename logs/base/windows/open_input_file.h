// Opening an input file by the name the user typed, carried as UTF-8.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace zivirozo::logs {

// Opens `utf8_path` for reading in binary mode; null with `error` set when it
// cannot. On Windows through the wide API, so that any name opens whatever
// the ANSI code page, and past MAX_PATH in the extended-length form; a folder
// is refused there as Linux refuses reading one ("Is a directory").
std::FILE* open_input_file(const std::string& utf8_path, std::string& error);

// The size of an open file, when the system knows it (not for a pipe).
std::optional<std::uint64_t> open_file_size(std::FILE* file);

}  // namespace zivirozo::logs
