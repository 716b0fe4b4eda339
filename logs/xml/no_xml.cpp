// Builds without expat (the Windows tool, say) recognise XML exports but do
// not read them.
#include "logs/xml/xml_events_reader.h"

namespace zivirozo::logs::xml {

bool supported() {
    return false;
}

void read(ByteSource&, RecordSink& sink) {
    sink.unreadable(ProblemKind::kUnsupported, ProblemPlace::at_offset(0),
                    "XML event exports are not read by this build of zivirozo (it was built "
                    "without an XML parser); read the export with the Linux tool or the page");
}

std::unique_ptr<SteppedRead> read_in_steps(ByteSource&, RecordSink&, std::uint64_t) {
    return nullptr;
}

}  // namespace zivirozo::logs::xml
