/*
 * Picks the reader that takes a log in steps: the head's bytes tell the format, and the format's
 * row makes the SteppedRead, if there is one.
 */
#include "zivirozo/logs/stepped_read.h"

#include <array>
#include <span>

#include "logs/formats.h"

namespace zivirozo::logs {

std::unique_ptr<SteppedRead> plan_steps(ByteSource& input, RecordSink& sink,
                                        std::uint64_t step_bytes) {
    std::array<std::uint8_t, kDescribedHead> head{};
    const std::size_t got = read_head(input, head);
    const std::uint64_t size = input.size().value_or(0);
    const LogFormat format = recognise(std::span<const std::uint8_t>(head).first(got));
    // An input of unknown size counts as 0 and so gives null here.
    if (size <= step_bytes) return nullptr;
    const FormatRow* row = format_row(format);
    return row ? row->read_in_steps(input, sink, step_bytes) : nullptr;
}

}  // namespace zivirozo::logs
