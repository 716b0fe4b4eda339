#include "logs/ansi_records.h"

#include <cstdio>
#include <string>

#include "common/event_record_layout.h"
#include "common/little_endian.h"
#include "logs/byte_window.h"
#include "logs/event_record.h"
#include "logs/place_text.h"

namespace zivirozo::logs::ansi {
namespace {

// ReadEventLogA's buffer holds at most 0x7FFFF bytes, so no record it hands
// out is longer; a longer length is damage, and is not read into memory.
constexpr std::uint32_t kLargestRecord = 0x7FFFF;

class Reader {
  public:
    Reader(ByteSource& input, RecordSink& sink)
        : window_(input), size_(input.size()), sink_(sink) {}

    void read() {
        std::uint64_t at = 0;
        std::uint64_t count = 0;
        while (!window_.at(at, 1).empty() && !sink_.stopped()) {
            const std::string fault = framing_fault(at);
            if (!fault.empty()) {
                const std::uint64_t next = next_record(at);
                sink_.unreadable(offset_text(at), found_
                                                      ? fault + "; skipped to the next record at " +
                                                            offset_text(next)
                                                      : fault);
                at = next;
                continue;
            }
            const auto record =
                window_.at(at, get_le<std::uint32_t>(window_.at(at, 4), record_field::kLength));
            const LogEvent event = parse_event_record(record, RecordText::kAnsi);
            sink_.record({event, record, false});
            at += record.size();
            if (++count % 256 == 0) sink_.progress(at, size_.value_or(0));
        }
        if (!window_.error().empty())
            sink_.unreadable(offset_text(at), "cannot read: " + window_.error());
    }

  private:
    // Why the bytes at `at` are not a whole record; empty when they are one.
    std::string framing_fault(std::uint64_t at) {
        const auto head = window_.at(at, 8);
        if (head.size() < 8) return "the input ends inside a record's header (truncated)";
        const std::uint32_t length = get_le<std::uint32_t>(head, record_field::kLength);
        if (get_le<std::uint32_t>(head, record_field::kSignature) != kRecordSignature)
            return "no record signature";
        if (length < kRecordFixedPart)
            return "record length " + std::to_string(length) + " is too small";
        const auto truncated = [&](std::uint64_t rest) {
            return "record of " + std::to_string(length) + " bytes, but the input ends after " +
                   std::to_string(rest) + " (truncated)";
        };
        if (size_ && length > *size_ - at) return truncated(*size_ - at);
        if (length > kLargestRecord)
            return "record length " + std::to_string(length) + " is larger than any record";
        const auto record = window_.at(at, length);
        if (record.size() < length) return truncated(record.size());
        if (get_le<std::uint32_t>(record, length - 4) != length)
            return "the record's closing length does not match its length";
        return {};
    }

    // The next offset after `at` where a whole record starts, or the input's end.
    std::uint64_t next_record(std::uint64_t at) {
        found_ = false;
        std::uint64_t candidate = at + 1;
        for (;; ++candidate) {
            const auto head = window_.at(candidate, 8);
            if (head.size() < 8) break;
            if (get_le<std::uint32_t>(head, record_field::kSignature) == kRecordSignature &&
                framing_fault(candidate).empty()) {
                found_ = true;
                return candidate;
            }
        }
        return candidate + window_.at(candidate, 8).size();
    }

    ByteWindow window_;
    std::optional<std::uint64_t> size_;
    RecordSink& sink_;
    bool found_ = false;
};

}  // namespace

void read(ByteSource& input, RecordSink& sink) {
    Reader(input, sink).read();
}

}  // namespace zivirozo::logs::ansi
