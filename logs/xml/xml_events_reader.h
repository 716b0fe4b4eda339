// Reads XML event exports: a document with an <Events> root, as Event Viewer
// saves a log, or <Event> elements one after another, as a query tool writes
// them; UTF-8 or UTF-16. Each <Event> is handed on as the event the .evtx
// reader gives for the same record. The XML is read as a stream: memory
// holds one event, whatever the size of the export.
#pragma once

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/record_sink.h"

namespace zivirozo::logs::xml {

void read(ByteSource& input, RecordSink& sink);

// Whether this build reads XML exports (it does when built with expat).
bool supported();

}  // namespace zivirozo::logs::xml
