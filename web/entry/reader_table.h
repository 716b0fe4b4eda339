// The log readers the page dispatches to, one row per input format.
#pragma once

#include <span>
#include <string_view>

#include "input_file.h"
#include "logreader/byte_source.h"
#include "logreader/record_sink.h"

namespace zivirozo::web {

struct Reader {
    tool::LogFormat format;
    std::string_view key;   // what the page calls the format: "evtx", "evt", "records"
    std::string_view name;  // what the user reads
    void (*read)(tool::ByteSource&, tool::RecordSink&);
};

// The formats this build reads.
std::span<const Reader> readers();

// The name of a recognised format, read by this build or not.
std::string_view format_name(tool::LogFormat format);

}  // namespace zivirozo::web
