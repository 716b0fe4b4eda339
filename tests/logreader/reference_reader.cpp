#include "reference_reader.h"

#include "reference_readers.h"

namespace zivirozo::logs::testing {

void read_with_reference(std::span<const std::uint8_t> file, RecordSink& sink) {
    reference::read_evtx(file, sink);
}

}  // namespace zivirozo::logs::testing
