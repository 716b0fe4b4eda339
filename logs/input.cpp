#include "zivirozo/logs/input.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "logs/ansi_records.h"
#include "logs/base/event_record_layout.h"
#include "logs/evt/file_reader.h"
#include "logs/evtx/file_reader.h"
#include "logs/file_source.h"
#include "logs/xml/xml_events_reader.h"
#include "logs/xml/xml_head.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "logs/base/windows/open_input_file.h"

namespace zivirozo::logs {
namespace {

struct FormatRow {
    LogFormat format;
    std::string_view key;
    std::string_view name;
    void (*read)(ByteSource&, RecordSink&, unsigned jobs);
};

// One row per format; only the .evtx reader reads on several threads.
constexpr FormatRow kFormats[] = {
    {LogFormat::kEvtx, "evtx", "Windows XML event log (.evtx)", evtx::read},
    {LogFormat::kEvt, "evt", "legacy event log (.evt)",
     [](ByteSource& input, RecordSink& sink, unsigned) { evt::read(input, sink); }},
    {LogFormat::kAnsiRecords, "records", "ANSI event log records",
     [](ByteSource& input, RecordSink& sink, unsigned) { ansi::read(input, sink); }},
    {LogFormat::kXmlEvents, "xml", "XML event export",
     [](ByteSource& input, RecordSink& sink, unsigned) { xml::read(input, sink); }},
};

const FormatRow* row_of(LogFormat format) {
    for (const FormatRow& row : kFormats)
        if (row.format == format) return &row;
    return nullptr;
}

constexpr std::uint8_t kEvtxSignature[8] = {'E', 'l', 'f', 'F', 'i', 'l', 'e', 0};
constexpr std::uint32_t kEvtHeaderSize = 0x30;

}  // namespace

bool format_supported(LogFormat format) {
    if (format == LogFormat::kXmlEvents) return xml::supported();
    return row_of(format) != nullptr;
}

LogFormat recognise(std::span<const std::uint8_t> head) {
    if (xml::read_xml_head(head)) return LogFormat::kXmlEvents;
    if (head.size() < 8) return LogFormat::kUnknown;
    if (std::equal(std::begin(kEvtxSignature), std::end(kEvtxSignature), head.begin()))
        return LogFormat::kEvtx;
    if (get_le<std::uint32_t>(head, record_field::kSignature) != kRecordSignature)
        return LogFormat::kUnknown;
    const std::uint32_t size = get_le<std::uint32_t>(head, record_field::kLength);
    if (size == kEvtHeaderSize) return LogFormat::kEvt;
    return size >= kRecordFixedPart ? LogFormat::kAnsiRecords : LogFormat::kUnknown;
}

std::size_t read_head(ByteSource& input, std::span<std::uint8_t> head) {
    const std::size_t first = std::min(head.size(), kRecognisedHead);
    std::size_t got = input.read_at(0, head.first(first));
    if (got < first || !input.error().empty() || head.size() == first) return got;
    // Text (an XML or a text export): after a byte-order mark, printable
    // ASCII and line ends, and in UTF-16 the zero bytes between them. A
    // stream whose first bytes are anything else is read no further.
    const std::span<const std::uint8_t> first_bytes = head.first(got);
    std::size_t from = 0;
    if (got >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) from = 3;
    if ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)) from = 2;
    const bool text = std::all_of(first_bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                  first_bytes.end(), [](std::uint8_t byte) {
                                      return (byte >= 0x20 && byte < 0x7F) || byte == '\t' ||
                                             byte == '\r' || byte == '\n' || byte == 0;
                                  });
    if (input.seekable() || (recognise(first_bytes) == LogFormat::kUnknown && text))
        got += input.read_at(got, head.subspan(got));
    return got;
}

std::string_view format_name(LogFormat format) {
    const FormatRow* row = row_of(format);
    return row ? row->name : "unknown format";
}

std::string_view format_key(LogFormat format) {
    const FormatRow* row = row_of(format);
    return row ? row->key : "unknown";
}

void read_log(LogFormat format, ByteSource& input, RecordSink& sink, unsigned jobs) {
    if (const FormatRow* row = row_of(format)) row->read(input, sink, jobs);
}

unsigned default_jobs(std::optional<std::uint64_t> size) {
    return evtx::default_jobs(size);
}

// The one place where a file is opened by its name.
std::unique_ptr<ByteSource> open_input(const std::string& path, std::string& error) {
    if (path == "-") {
#if defined(_WIN32)
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        return make_file_stream(stdin, false);
    }
    // Windows: the wide API and long paths (windows/open_input_file.h).
    OwnedFile file(open_input_file(path, error));
    if (!file) return nullptr;
    if (const auto size = open_file_size(file.get()))
        return std::make_unique<FileSource>(std::move(file), *size);
    return make_file_stream(file.release(), true);
}

bool read_whole(ByteSource& source, Bytes& out, std::string& error) {
    out.clear();
    if (const auto size = source.size()) out.reserve(static_cast<std::size_t>(*size));
    constexpr std::size_t kBlock = 1 << 20;
    for (;;) {
        const std::size_t at = out.size();
        out.resize(at + kBlock);
        const std::size_t got =
            source.read_at(at, std::span<std::uint8_t>(out.data() + at, kBlock));
        out.resize(at + got);
        if (got < kBlock) break;
    }
    if (!source.error().empty()) {
        error = source.error();
        return false;
    }
    return true;
}

bool load_input(const std::string& path, Bytes& out, std::string& error) {
    const std::unique_ptr<ByteSource> source = open_input(path, error);
    return source && read_whole(*source, out, error);
}

}  // namespace zivirozo::logs
