// The one table of the formats the readers know: what each is called, how
// its first bytes are told, and how it is read whole or in steps.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/input.h"
#include "zivirozo/logs/record_sink.h"
#include "zivirozo/logs/stepped_read.h"

namespace zivirozo::logs {

struct FormatRow {
    LogFormat format;
    std::string_view key;   // what a program calls it (format_key)
    std::string_view name;  // what the user reads (format_name)
    // Whether an input's first bytes (up to kDescribedHead) begin one.
    bool (*recognises)(std::span<const std::uint8_t> head);
    void (*read)(ByteSource& input, RecordSink& sink, unsigned jobs);
    // The input read in steps (plan_steps); null where it cannot be.
    std::unique_ptr<SteppedRead> (*read_in_steps)(ByteSource& input, RecordSink& sink,
                                                  std::uint64_t step_bytes);
    // The least step read_in_steps takes: the head its walk reads at every step.
    std::uint64_t least_step;
};

// The row of `format`; null for kUnknown.
const FormatRow* format_row(LogFormat format);

}  // namespace zivirozo::logs
