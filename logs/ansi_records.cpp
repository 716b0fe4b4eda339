#include "logs/ansi_records.h"

#include <string>
#include <utility>

#include "logs/base/event_record_layout.h"
#include "logs/base/little_endian.h"
#include "logs/event_record.h"
#include "logs/place_text.h"
#include "logs/walk_steps.h"

namespace zivirozo::logs::ansi {

bool RecordWalk::walk_before(std::uint64_t limit) {
    while (!sink_.stopped()) {
        if (damage_) {
            if (!pass_damage(limit)) return true;
            continue;
        }
        if (at_ >= limit) return true;
        if (window_.at(at_, 1).empty()) return false;
        std::string fault = framing_fault(at_);
        if (!fault.empty()) {
            damage_ = Damage{at_, std::move(fault), at_ + 1};
            continue;
        }
        const auto record =
            window_.at(at_, get_le<std::uint32_t>(window_.at(at_, 4), record_field::kLength));
        // A record the sink will only count is handed on without its texts.
        read_fixed_fields(record, event_);
        if (sink_.wants_source(event_)) {
            parse_event_record(record, RecordText::kAnsi, event_, strings_);
        } else {
            event_.source.clear();
            event_.computer.clear();
            event_.user_sid.clear();
            strings_.keep(event_.strings, 0);
            event_.data.clear();
        }
        sink_.record({event_, record, false});
        at_ += record.size();
        if (++count_ % 256 == 0) sink_.progress(at_, size_.value_or(0));
    }
    return false;
}

void RecordWalk::finish() {
    walk_before(kNoLimit);
    if (!window_.error().empty())
        sink_.unreadable(ProblemKind::kReadError, ProblemPlace::at_offset(at_),
                         "cannot read: " + window_.error());
}

// Why the bytes at `at` are not a whole record; empty when they are one.
std::string RecordWalk::framing_fault(std::uint64_t at) {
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

// Searches on for the next offset where a whole record starts, or the
// input's end, and says what was passed; false when the search came to
// `limit` first.
bool RecordWalk::pass_damage(std::uint64_t limit) {
    Damage& damage = *damage_;
    for (;; ++damage.candidate) {
        if (damage.candidate >= limit) return false;
        const auto head = window_.at(damage.candidate, 8);
        if (head.size() < 8) {
            sink_.unreadable(ProblemKind::kDamagedRecord, ProblemPlace::at_offset(damage.at),
                             damage.fault);
            at_ = damage.candidate + head.size();
            break;
        }
        if (get_le<std::uint32_t>(head, record_field::kSignature) == kRecordSignature &&
            framing_fault(damage.candidate).empty()) {
            sink_.unreadable(
                ProblemKind::kDamagedRecord, ProblemPlace::at_offset(damage.at),
                damage.fault + "; skipped to the next record at " + offset_text(damage.candidate));
            at_ = damage.candidate;
            break;
        }
    }
    damage_.reset();
    return true;
}

bool recognises(std::span<const std::uint8_t> head) {
    return head.size() >= record_field::kSignature + 4 &&
           get_le<std::uint32_t>(head, record_field::kSignature) == kRecordSignature &&
           get_le<std::uint32_t>(head, record_field::kLength) >= kRecordFixedPart;
}

void read(ByteSource& input, RecordSink& sink) {
    RecordWalk(input, sink).finish();
}

std::unique_ptr<SteppedRead> read_in_steps(ByteSource& input, RecordSink& sink,
                                           std::uint64_t step_bytes) {
    return walk_steps<RecordWalk>(LogFormat::kAnsiRecords, input, sink, step_bytes);
}

}  // namespace zivirozo::logs::ansi
