/*
 * Lists the log formats that can be read and names them for the user. readers gives each format's
 * key, name and reading function, while format_name searches a table of its own and falls back to
 * "unknown format"; both return views of static data, which stay valid for the whole run.
 */
#include "reader_table.h"

#include "logs/ansi_records.h"
#include "logs/evt/evt_reader.h"
#include "logs/evtx/file_reader.h"

namespace zivirozo::web {
namespace {

// The worker is one thread: the .evtx reader reads with one job.
void read_evtx(logs::ByteSource& source, logs::RecordSink& sink) {
    logs::evtx::read(source, sink, 1);
}

constexpr Reader kReaders[] = {
    {logs::LogFormat::kEvtx, "evtx", "Windows XML event log (.evtx)", read_evtx},
    {logs::LogFormat::kEvt, "evt", "legacy event log (.evt)", logs::evt::read},
    {logs::LogFormat::kAnsiRecords, "records", "ANSI event log records", logs::ansi::read},
};

struct FormatName {
    logs::LogFormat format;
    std::string_view name;
};

// Repeats the names in kReaders, so a change of wording belongs in both.
constexpr FormatName kFormatNames[] = {
    {logs::LogFormat::kEvtx, "Windows XML event log (.evtx)"},
    {logs::LogFormat::kEvt, "legacy event log (.evt)"},
    {logs::LogFormat::kAnsiRecords, "ANSI event log records"},
};

}  // namespace

std::span<const Reader> readers() {
    return kReaders;
}

std::string_view format_name(logs::LogFormat format) {
    for (const FormatName& row : kFormatNames)
        if (row.format == format) return row.name;
    return "unknown format";
}

}  // namespace zivirozo::web
