// Opening an input, telling its format from its first bytes, and reading it
// with the reader of that format.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/event.h"
#include "zivirozo/logs/record_sink.h"

namespace zivirozo::logs {

enum class LogFormat { kEvtx, kEvt, kAnsiRecords, kUnknown };

// The formats the readers read.
inline constexpr LogFormat kLogFormats[] = {LogFormat::kEvtx, LogFormat::kEvt,
                                            LogFormat::kAnsiRecords};

// The format by content: the .evtx file signature, the .evt file header (its
// size 0x30 then "LfLe"), or a first record of at least 56 bytes with "LfLe".
LogFormat recognise(std::span<const std::uint8_t> head);

// The bytes recognise() needs to tell the format.
inline constexpr std::size_t kRecognisedHead = 8;

// What an input that is no log seems to be, from its first bytes (up to
// kDescribedHead): "a PDF document", "a zip file", "a text file"; empty when
// it cannot be told.
std::string_view describe_content(std::span<const std::uint8_t> head);
inline constexpr std::size_t kDescribedHead = 512;

// What the user reads for a format: "Windows XML event log (.evtx)".
std::string_view format_name(LogFormat format);

// What a program calls a format: "evtx", "evt", "records"; "unknown".
std::string_view format_key(LogFormat format);

// Reads a whole input of `format` into `sink`: every record it can read, and
// every place where it cannot. `jobs` > 1 reads an .evtx file's chunks on
// that many threads (see default_jobs()); the sink sees the same sequence.
// Nothing happens for kUnknown.
void read_log(LogFormat format, ByteSource& input, RecordSink& sink, unsigned jobs = 1);

// The threads worth reading an .evtx file on: the cores available, or 1
// where the toolchain has no threads.
unsigned default_jobs();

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

}  // namespace zivirozo::logs
