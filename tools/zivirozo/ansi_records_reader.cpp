// Reads ANSI event log records laid back to back, as ReadEventLogA fills its
// buffer: each record starts with its Length and "LfLe" and ends with a copy
// of its Length. After a damaged record the reader searches for the next
// record whose framing holds.
#include <cstdio>
#include <string>

#include "common/little_endian.h"
#include "log_readers.h"
#include "record_builder.h"

namespace zivirozo::tool {
namespace {

constexpr std::uint32_t kSignature = 0x654C664C;  // "LfLe"
constexpr std::size_t kFixedPart = 56;

std::string offset_name(std::size_t offset) {
    char text[40];
    std::snprintf(text, sizeof text, "offset 0x%zX", offset);
    return text;
}

// Why the bytes at `at` are not a whole record; empty when they are one.
std::string framing_fault(std::span<const std::uint8_t> file, std::size_t at) {
    const std::size_t rest = file.size() - at;
    if (rest < 8) return "the input ends inside a record's header (truncated)";
    const std::size_t length = get_le<std::uint32_t>(file, at);
    if (get_le<std::uint32_t>(file, at + 4) != kSignature) return "no record signature";
    if (length < kFixedPart) return "record length " + std::to_string(length) + " is too small";
    if (length > rest)
        return "record of " + std::to_string(length) + " bytes, but the input ends after " +
               std::to_string(rest) + " (truncated)";
    if (get_le<std::uint32_t>(file, at + length - 4) != length)
        return "the record's closing length does not match its length";
    return {};
}

// The next offset after `at` where a whole record starts, or the input's size.
std::size_t next_record(std::span<const std::uint8_t> file, std::size_t at) {
    for (std::size_t candidate = at + 1; candidate + 8 <= file.size(); ++candidate)
        if (get_le<std::uint32_t>(file, candidate + 4) == kSignature &&
            framing_fault(file, candidate).empty())
            return candidate;
    return file.size();
}

}  // namespace

void read_ansi_records(std::span<const std::uint8_t> file, RecordSink& sink) {
    std::size_t at = 0;
    std::size_t count = 0;
    while (at < file.size() && !sink.stopped()) {
        const std::string fault = framing_fault(file, at);
        if (!fault.empty()) {
            const std::size_t next = next_record(file, at);
            sink.unreadable(offset_name(at),
                            next < file.size()
                                ? fault + "; skipped to the next record at " + offset_name(next)
                                : fault);
            at = next;
            continue;
        }
        const auto record = file.subspan(at, get_le<std::uint32_t>(file, at));
        const LogEvent event = parse_event_record(record, RecordText::kAnsi);
        sink.record({event, record, false});
        at += record.size();
        if (++count % 256 == 0) sink.progress(at, file.size());
    }
}

}  // namespace zivirozo::tool
