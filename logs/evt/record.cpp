#include "logs/evt/record.h"

#include <string_view>

#include "logs/base/little_endian.h"
#include "logs/base/security_id.h"
#include "logs/base/utf16_paths.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs::evt {
namespace {

// Where a UTF-16 text from `at` to its NUL unit, within `end`, lies.
struct Text {
    std::string_view bytes;
    bool terminated;  // a NUL unit ends it before `end`
};

// The text at `at` (no further than `end`), its UTF-8 appended to `out`: its
// end is found as it is converted.
Text append_text_at(std::span<const std::uint8_t> record, std::size_t at, std::size_t end,
                    std::string& out) {
    const std::size_t units = at < end ? (end - at) / 2 : 0;
    const std::size_t before = append_utf16_before_nul(record.data() + at, units, out);
    return {std::string_view(reinterpret_cast<const char*>(record.data() + at), 2 * before),
            before < units};
}

void add_problem(std::string& problems, std::string_view what) {
    if (!problems.empty()) problems += "; ";
    problems += what;
}

}  // namespace

void read_fixed_part(std::span<const std::uint8_t> record, LogEvent& event) {
    read_fixed_fields(record, event);
    event.source.clear();
    event.computer.clear();
    event.user_sid.clear();
    event.data.clear();
}

std::string read_details(std::span<const std::uint8_t> record, LogEvent& event,
                         StringSlots& slots) {
    std::string problems;
    // Everything lies between the fixed part and the closing length.
    const std::size_t end = record.size() - 4;

    // The event's texts are written into its own strings, whose room is kept
    // from record to record.
    const Text source = append_text_at(record, kRecordFixedPart, end, event.source);
    if (source.terminated) {
        const Text computer =
            append_text_at(record, kRecordFixedPart + source.bytes.size() + 2, end, event.computer);
        if (!computer.terminated)
            add_problem(problems, "the computer name runs to the record's end");
    } else {
        add_problem(problems, "the source name runs to the record's end");
    }

    const std::uint32_t sid_length = get_le<std::uint32_t>(record, record_field::kSidLength);
    const std::uint32_t sid_offset = get_le<std::uint32_t>(record, record_field::kSidOffset);
    if (sid_length > 0) {
        std::optional<std::string> sid;
        if (sid_offset >= kRecordFixedPart && sid_offset <= end && sid_length <= end - sid_offset)
            sid = security_id_text(record.subspan(sid_offset, sid_length));
        if (sid)
            event.user_sid = *sid;
        else
            add_problem(problems, "the user's SID (" + std::to_string(sid_length) + " bytes at " +
                                      std::to_string(sid_offset) +
                                      ") is not a SID within the record");
    }

    const std::uint16_t count = get_le<std::uint16_t>(record, record_field::kStringCount);
    std::size_t at = get_le<std::uint32_t>(record, record_field::kStringOffset);
    std::size_t strings = 0;
    if (count > 0 && (at < kRecordFixedPart || at >= end)) {
        add_problem(problems, "its " + std::to_string(count) + " strings start at " +
                                  std::to_string(at) + ", outside the record");
    } else {
        for (std::uint16_t i = 0; i < count; ++i) {
            if (at >= end) {
                add_problem(problems, "strings " + std::to_string(i + 1) + " to " +
                                          std::to_string(count) + " lie past the record's end");
                break;
            }
            const Text text = append_text_at(record, at, end, slots.next(event.strings, strings++));
            at += text.bytes.size() + 2;
        }
    }
    slots.keep(event.strings, strings);

    // The data section is taken exactly where its offset places it, whatever
    // padding lies before it.
    const std::uint32_t data_length = get_le<std::uint32_t>(record, record_field::kDataLength);
    const std::uint32_t data_offset = get_le<std::uint32_t>(record, record_field::kDataOffset);
    if (data_length > 0) {
        if (data_offset >= kRecordFixedPart && data_offset <= end &&
            data_length <= end - data_offset) {
            const auto data = record.subspan(data_offset, data_length);
            event.data.assign(data.begin(), data.end());
        } else {
            add_problem(problems, "its data section (" + std::to_string(data_length) +
                                      " bytes at " + std::to_string(data_offset) +
                                      ") runs past the record's end");
            if (data_offset >= kRecordFixedPart && data_offset < end) {
                const auto data = record.subspan(data_offset, end - data_offset);
                event.data.assign(data.begin(), data.end());
            }
        }
    }
    return problems;
}

}  // namespace zivirozo::logs::evt
