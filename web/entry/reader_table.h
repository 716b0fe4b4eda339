// The log readers the page dispatches to, one row per input format.
#pragma once

#include <span>
#include <string_view>

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/input.h"
#include "zivirozo/logs/record_sink.h"

namespace zivirozo::web {

struct Reader {
    logs::LogFormat format;
    std::string_view key;   // what the page calls the format: "evtx", "evt", "records"
    std::string_view name;  // what the user reads
    void (*read)(logs::ByteSource&, logs::RecordSink&);
};

// The formats this build reads.
std::span<const Reader> readers();

// The name of a recognised format, read by this build or not.
std::string_view format_name(logs::LogFormat format);

}  // namespace zivirozo::web
