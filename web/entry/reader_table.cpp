#include "reader_table.h"

#include "logreader/ansi_records.h"
#include "logreader/evt/evt_reader.h"
#include "logreader/evtx/file_reader.h"

namespace zivirozo::web {
namespace {

// The worker is one thread: the .evtx reader reads with one job.
void read_evtx(tool::ByteSource& source, tool::RecordSink& sink) {
    tool::evtx::read(source, sink, 1);
}

constexpr Reader kReaders[] = {
    {tool::LogFormat::kEvtx, "evtx", "Windows XML event log (.evtx)", read_evtx},
    {tool::LogFormat::kEvt, "evt", "legacy event log (.evt)", tool::evt::read},
    {tool::LogFormat::kAnsiRecords, "records", "ANSI event log records", tool::ansi::read},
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
