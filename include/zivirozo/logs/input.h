/// @file input.h
/// @brief Opening an input, telling its format from its first bytes, and reading it
/// with the reader of that format.
#pragma once

#include "zivirozo/logs/export.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/event.h"
#include "zivirozo/logs/record_sink.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// The formats the library reads; kUnknown for anything else.
enum class LogFormat { kEvtx, kEvt, kAnsiRecords, kXmlEvents, kUnknown };

/// The formats the readers know.
inline constexpr LogFormat kLogFormats[] = {LogFormat::kEvtx, LogFormat::kEvt,
                                            LogFormat::kAnsiRecords, LogFormat::kXmlEvents};

/// Whether this build reads `format`: XML event exports need an XML parser,
/// which some builds leave out.
bool format_supported(LogFormat format);

/// The format by content: the .evtx file signature, the .evt file header (its
/// size 0x30 then "LfLe"), a first record of at least 56 bytes with "LfLe",
/// or an XML document whose first element is `<Events>` or `<Event>` (UTF-8 or
/// UTF-16), which takes more of the head: see read_head().
LogFormat recognise(std::span<const std::uint8_t> head);

/// The bytes recognise() needs to tell a binary format.
inline constexpr std::size_t kRecognisedHead = 8;

/// Reads the head that recognise() and describe_content() look at into
/// `head`: its first kRecognisedHead bytes, and up to kDescribedHead where
/// the input is seekable or those bytes may begin a text (an XML export): a
/// stream that is no log is read no further than it must be, as its writer
/// may be waiting. Returns the bytes read.
std::size_t read_head(ByteSource& input, std::span<std::uint8_t> head);

/// What an input that is no log seems to be, from its first bytes (up to
/// kDescribedHead): "a PDF document", "a zip file", "a text file"; empty when
/// it cannot be told.
std::string_view describe_content(std::span<const std::uint8_t> head);
/// The head that describe_content() looks at, in bytes.
inline constexpr std::size_t kDescribedHead = 512;

/// Whether `head` begins an event log's text export: Event Viewer's CSV or
/// tab-delimited text (of any Windows version), or a PowerShell CSV of
/// events. None holds an event's data section: nothing can be decoded.
bool is_text_export(std::span<const std::uint8_t> head);

/// What the user is told about a text export, in one line.
inline constexpr std::string_view kTextExportHint =
    "a text export of an event log (CSV or tab-delimited text), which holds no event's binary "
    "data, so nothing can be decoded from it: save the log as an .evtx file (Event Viewer: Save "
    "All Events As, Event Files) or as XML, and read that";

/// What the user reads for a format: "Windows XML event log (.evtx)".
std::string_view format_name(LogFormat format);

/// What a program calls a format: "evtx", "evt", "records", "xml"; "unknown".
std::string_view format_key(LogFormat format);

/// Reads a whole input of `format` into `sink`: every record it can read, and
/// every place where it cannot. `jobs` > 1 reads an .evtx file's chunks on
/// that many threads (see default_jobs()); the sink sees the same sequence.
/// Nothing happens for kUnknown.
void read_log(LogFormat format, ByteSource& input, RecordSink& sink, unsigned jobs = 1);

/// The threads worth reading an .evtx file on: the cores available, or 1
/// where the toolchain has no threads; for a file of `size` bytes, no more
/// than one for each 2 MiB of it (a thread costs more to start than it saves
/// on less).
unsigned default_jobs(std::optional<std::uint64_t> size = std::nullopt);

/// Opens a file, or standard input for "-": read at any offset when it is a
/// regular file, front to back otherwise (standard input, a pipe, a device).
/// Null, with `error` set, when it cannot be opened.
std::unique_ptr<ByteSource> open_input(const std::string& path, std::string& error);

/// Reads a source from its start to its end into `out`; false with `error`
/// set when a read fails.
bool read_whole(ByteSource& source, Bytes& out, std::string& error);

/// Reads a whole file, or standard input for "-"; false with `error` set when
/// it cannot.
bool load_input(const std::string& path, Bytes& out, std::string& error);

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
