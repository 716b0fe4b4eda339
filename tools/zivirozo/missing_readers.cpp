// The .evtx reader of a build made without libevtx (a Windows build, for
// which Debian has none): each such input is an error that says why, so that
// no log is passed over in silence.
#include <string>

#include "log_readers.h"

namespace zivirozo::tool {
namespace {

[[maybe_unused]] void cannot_read(RecordSink& sink, std::string_view format,
                                  std::string_view library) {
    sink.unreadable(format, "this build of zivirozo cannot read this format (built without " +
                                std::string(library) + ")");
}

}  // namespace

#if !defined(ZIVIROZO_TOOL_READS_EVTX)
void read_evtx(std::span<const std::uint8_t>, RecordSink& sink) {
    cannot_read(sink, "Windows XML event log (.evtx)", "libevtx");
}
#endif

}  // namespace zivirozo::tool
