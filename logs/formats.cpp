/*
 * Keeps one table of log formats and answers from it: which format an input's first bytes begin,
 * what that format is called, and which reader takes it. A caller usually goes from recognise to
 * read_log, carrying just the LogFormat value between them. Lookups by format go through
 * format_row, so a value without a row falls back to a default text or to no action.
 */
#include "logs/formats.h"

#include "logs/ansi_records.h"
#include "logs/evt/file_reader.h"
#include "logs/evtx/file_header.h"
#include "logs/evtx/file_reader.h"
#include "logs/xml/xml_events_reader.h"
#include "logs/xml/xml_head.h"

namespace zivirozo::logs {
namespace {

// In the order their first bytes are tried: an XML head first, whose text
// may hold "LfLe" where a record keeps it. Only the .evtx reader reads on
// several threads.
constexpr FormatRow kFormats[] = {
    {LogFormat::kXmlEvents, "xml", "XML event export", xml::recognises,
     [](ByteSource& input, RecordSink& sink, unsigned) { xml::read(input, sink); },
     xml::read_in_steps, xml::ExportWalk::kHeadBytes},
    {LogFormat::kEvtx, "evtx", "Windows XML event log (.evtx)", evtx::recognises, evtx::read,
     evtx::read_in_steps, evtx::FileWalk::kHeadBytes},
    {LogFormat::kEvt, "evt", "legacy event log (.evt)", evt::recognises,
     [](ByteSource& input, RecordSink& sink, unsigned) { evt::read(input, sink); },
     evt::read_in_steps, evt::FileWalk::kHeadBytes},
    {LogFormat::kAnsiRecords, "records", "ANSI event log records", ansi::recognises,
     [](ByteSource& input, RecordSink& sink, unsigned) { ansi::read(input, sink); },
     ansi::read_in_steps, ansi::RecordWalk::kHeadBytes},
};

}  // namespace

// The pointer leads into the static table, so it stays valid for the whole run and the caller must
// not free it.
const FormatRow* format_row(LogFormat format) {
    for (const FormatRow& row : kFormats)
        if (row.format == format) return &row;
    return nullptr;
}

bool format_supported(LogFormat format) {
    // XML has a row whether or not it can be read, so finding the row is not enough here.
    if (format == LogFormat::kXmlEvents) return xml::supported();
    return format_row(format) != nullptr;
}

LogFormat recognise(std::span<const std::uint8_t> head) {
    // The first matching row wins, so moving a row can change the answer.
    for (const FormatRow& row : kFormats)
        if (row.recognises(head)) return row.format;
    return LogFormat::kUnknown;
}

std::string_view format_name(LogFormat format) {
    const FormatRow* row = format_row(format);
    return row ? row->name : "unknown format";
}

std::string_view format_key(LogFormat format) {
    const FormatRow* row = format_row(format);
    return row ? row->key : "unknown";
}

void read_log(LogFormat format, ByteSource& input, RecordSink& sink, unsigned jobs) {
    // Without a row the sink gets no call at all, not even an error.
    if (const FormatRow* row = format_row(format)) row->read(input, sink, jobs);
}

}  // namespace zivirozo::logs
