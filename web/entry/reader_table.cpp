#include "reader_table.h"

#include "common/little_endian.h"
#include "log_readers.h"

namespace zivirozo::web {
namespace {

// The ANSI-records reader still takes the whole input as one span; its
// ByteSource form replaces this copy once it moves to tools/logreader.
void read_ansi_records(tool::ByteSource& source, tool::RecordSink& sink) {
    tool::Bytes bytes(static_cast<std::size_t>(source.size().value_or(0)));
    bytes.resize(source.read_at(0, bytes));
    tool::read_ansi_records(bytes, sink);
}

constexpr Reader kReaders[] = {
    // >>> The .evtx and .evt rows go here, one each, once tools/logreader has
    // >>> their readers; the ANSI row then calls tool::ansi::read itself, and
    // >>> read_evtx calls tool::evtx::read(source, sink, 1) (the worker is one
    // >>> thread):
    // >>>   {tool::LogFormat::kEvtx, "evtx", "Windows XML event log (.evtx)", read_evtx},
    // >>>   {tool::LogFormat::kEvt, "evt", "legacy event log (.evt)", tool::evt::read},
    {tool::LogFormat::kAnsiRecords, "records", "ANSI event log records", read_ansi_records},
};

struct FormatName {
    tool::LogFormat format;
    std::string_view name;
};

constexpr FormatName kFormatNames[] = {
    {tool::LogFormat::kEvtx, "Windows XML event log (.evtx)"},
    {tool::LogFormat::kEvt, "legacy event log (.evt)"},
    {tool::LogFormat::kAnsiRecords, "ANSI event log records"},
};

}  // namespace

std::span<const Reader> readers() {
    return kReaders;
}

std::string_view format_name(tool::LogFormat format) {
    for (const FormatName& row : kFormatNames)
        if (row.format == format) return row.name;
    return "unknown format";
}

}  // namespace zivirozo::web
