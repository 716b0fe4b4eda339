#include "reference_reader.h"

#include "log_readers.h"

namespace zivirozo::tool::testing {

void read_with_reference(std::span<const std::uint8_t> file, RecordSink& sink) {
    read_evtx(file, sink);
}

}  // namespace zivirozo::tool::testing
