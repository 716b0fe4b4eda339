// The tests' reference: reads legacy .evt files with libevt, which follows the service's own
// bookkeeping: dirty and wrapped logs, and records recovered from free space.
// libevt passes over a damaged record in silence, so the reader checks that
// every record number the log claims to hold was read, looks for the missing
// ones itself, and reports those it cannot find.
#include <libevt.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "logs/base/little_endian.h"

#include "libyal_input.h"
#include "logs/event_record.h"
#include "reference_readers.h"
#include "zivirozo/logs/ansi_record.h"

namespace zivirozo::logs {
namespace {

using Error = LibraryError<libevt_error_t, libevt_error_free, libevt_error_sprint>;
using Record = LibraryRecord<libevt_record_t, libevt_record_free>;

// The record numbers the log holds, from its end-of-file record (current in
// a dirty log too), or from the file header when that record is missing.
struct NumberRange {
    std::uint32_t oldest = 0;
    std::uint32_t next = 0;
};

NumberRange record_numbers(std::span<const std::uint8_t> file) {
    static constexpr std::uint32_t kEndOfFile[] = {0x28, 0x11111111, 0x22222222, 0x33333333,
                                                   0x44444444};
    constexpr std::size_t kEndOfFileSize = 0x28;
    for (std::size_t at = 0; at + kEndOfFileSize <= file.size(); at += 4) {
        bool match = true;
        for (std::size_t i = 0; i < std::size(kEndOfFile) && match; ++i)
            match = get_le<std::uint32_t>(file, at + 4 * i) == kEndOfFile[i];
        if (match)
            return {get_le<std::uint32_t>(file, at + 32), get_le<std::uint32_t>(file, at + 28)};
    }
    if (file.size() < 0x30) return {};
    return {get_le<std::uint32_t>(file, 28), get_le<std::uint32_t>(file, 24)};
}

// Finds the whole records (Length at both ends, "LfLe") of the log's range
// that libevt did not give, at every DWORD offset, and hands them on as
// recovered: libevt's own scan can take a damaged record's Length at its word
// and pass over the records behind it.
void recover_missing(std::span<const std::uint8_t> file, const NumberRange& range,
                     std::unordered_set<std::uint32_t>& seen, RecordSink& sink) {
    constexpr std::uint32_t kSignature = 0x654C664C;  // "LfLe"
    constexpr std::size_t kSmallest = 56;
    for (std::size_t at = 0; at + kSmallest <= file.size() && !sink.stopped(); at += 4) {
        if (get_le<std::uint32_t>(file, at + 4) != kSignature) continue;
        const std::size_t length = get_le<std::uint32_t>(file, at);
        const std::uint32_t number = get_le<std::uint32_t>(file, at + 8);
        if (length < kSmallest || length > file.size() - at ||
            get_le<std::uint32_t>(file, at + length - 4) != length || number < range.oldest ||
            number >= range.next || seen.contains(number))
            continue;
        const LogEvent event = parse_event_record(file.subspan(at, length), RecordText::kUtf16);
        seen.insert(number);
        sink.record({event, {}, true});
    }
}

// Reports where the log's chain of records is broken: the numbers of its
// range that were not read in order, whether found by recovery or not at all.
// The range comes from the file's header, which may be damaged and claim
// billions of numbers, so only the numbers actually read are walked; the
// gaps between them are the records not found.
void report_breaks(const NumberRange& range, const std::unordered_set<std::uint32_t>& in_order,
                   const std::unordered_set<std::uint32_t>& seen, RecordSink& sink) {
    enum Kind { kInOrder, kRecovered, kMissing };
    constexpr int kMaxReports = 20;
    int reports = 0;
    const auto report = [&](std::uint32_t first, std::uint32_t last, Kind kind) {
        if (kind == kInOrder || ++reports > kMaxReports) return;
        const std::string where =
            first == last ? "record " + std::to_string(first)
                          : "records " + std::to_string(first) + " to " + std::to_string(last);
        reference::reference_unreadable(sink, where,
                                        kind == kRecovered
                                            ? "the chain of records is broken here; recovered"
                                            : "not found: damaged, or the file is truncated");
    };

    std::vector<std::uint32_t> numbers;
    for (const std::uint32_t number : seen)
        if (number >= range.oldest && number < range.next) numbers.push_back(number);
    std::sort(numbers.begin(), numbers.end());

    // One run at a time: consecutive numbers of the same kind.
    std::uint32_t run_first = range.oldest;
    std::uint32_t run_last = range.oldest;
    Kind run_kind = kMissing;
    bool open = false;
    const auto extend = [&](std::uint32_t first, std::uint32_t last, Kind kind) {
        if (open && kind == run_kind && first == run_last + 1) {
            run_last = last;
            return;
        }
        if (open) report(run_first, run_last, run_kind);
        run_first = first;
        run_last = last;
        run_kind = kind;
        open = true;
    };
    std::uint32_t next = range.oldest;
    for (const std::uint32_t number : numbers) {
        if (number > next) extend(next, number - 1, kMissing);
        extend(number, number, in_order.contains(number) ? kInOrder : kRecovered);
        next = number + 1;
    }
    if (next < range.next) extend(next, range.next - 1, kMissing);
    if (open) report(run_first, run_last, run_kind);
    if (reports > kMaxReports)
        reference::reference_note(
            sink, std::to_string(reports - kMaxReports) + " more damaged ranges of records");
}

class EvtReader {
  public:
    explicit EvtReader(RecordSink& sink) : sink_(sink) {}

    bool read(libevt_record_t* record, std::string& why) {
        LogEvent& event = event_;
        Error error;
        std::uint32_t number = 0;
        if (libevt_record_get_identifier(record, &number, error.out()) != 1 ||
            libevt_record_get_event_identifier(record, &event.event_id, error.out()) != 1) {
            why = error.message();
            return false;
        }
        event.record_number = number;
        std::uint32_t generated = 0;
        std::uint32_t written = 0;
        if (libevt_record_get_creation_time(record, &generated, nullptr) != 1) generated = 0;
        if (libevt_record_get_written_time(record, &written, nullptr) != 1) written = 0;
        event.time_generated = generated;
        event.time_written = written;
        if (libevt_record_get_event_type(record, &event.event_type, nullptr) != 1)
            event.event_type = 0;
        if (libevt_record_get_event_category(record, &event.event_category, nullptr) != 1)
            event.event_category = 0;
        if (!sink_.wants_details(event)) {
            // Its texts would be converted from UTF-16 for nothing.
            event.source.clear();
            event.computer.clear();
            event.user_sid.clear();
            event.strings.clear();
            event.data.clear();
            return true;
        }
        read_text(record, libevt_record_get_utf8_source_name_size,
                  libevt_record_get_utf8_source_name, event.source);
        read_text(record, libevt_record_get_utf8_computer_name_size,
                  libevt_record_get_utf8_computer_name, event.computer);
        read_text(record, libevt_record_get_utf8_user_security_identifier_size,
                  libevt_record_get_utf8_user_security_identifier, event.user_sid);

        int strings = 0;
        if (libevt_record_get_number_of_strings(record, &strings, error.out()) == -1) {
            why = error.message();
            return false;
        }
        event.strings.resize(static_cast<std::size_t>(strings));
        for (int i = 0; i < strings; ++i) {
            if (!read_string(record, i, libevt_record_get_utf8_string_size,
                             libevt_record_get_utf8_string,
                             event.strings[static_cast<std::size_t>(i)])) {
                why = "string " + std::to_string(i + 1) + " cannot be read";
                return false;
            }
        }
        event.data.clear();
        size_t data_size = 0;
        if (libevt_record_get_data_size(record, &data_size, nullptr) == 1 && data_size > 0) {
            event.data.resize(data_size);
            if (libevt_record_get_data(record, event.data.data(), data_size, error.out()) != 1) {
                why = "data section: " + error.message();
                return false;
            }
        }
        return true;
    }

    void read_file(libevt_file_t* file, std::span<const std::uint8_t> bytes) {
        Error error;
        int count = 0;
        if (libevt_file_get_number_of_records(file, &count, error.out()) != 1) {
            reference::reference_unreadable(sink_, "records", error.message());
            return;
        }
        std::string why;
        for (int i = 0; i < count && !sink_.stopped(); ++i) {
            Record record;
            const std::string where =
                "record " + std::to_string(i + 1) + " of " + std::to_string(count);
            if (libevt_file_get_record_by_index(file, i, record.out(), error.out()) != 1) {
                reference::reference_unreadable(sink_, where, error.message());
                continue;
            }
            if (!read(record.get(), why)) {
                reference::reference_unreadable(sink_, where, why);
                continue;
            }
            seen_.insert(event_.record_number);
            in_order_.insert(event_.record_number);
            sink_.record({event_, {}, false});
            if (i % 256 == 0) sink_.progress(static_cast<std::uint64_t>(i), count);
        }
        read_recovered(file);
        const NumberRange range = record_numbers(bytes);
        if (sink_.stopped() || range.oldest == 0 || range.next <= range.oldest ||
            in_order_.size() >= range.next - range.oldest)
            return;
        recover_missing(bytes, range, seen_, sink_);
        report_breaks(range, in_order_, seen_, sink_);
    }

  private:
    // Records found in free space: kept when the log does not already hold a
    // record of the same number (the free space keeps overwritten copies).
    void read_recovered(libevt_file_t* file) {
        int count = 0;
        if (libevt_file_get_number_of_recovered_records(file, &count, nullptr) != 1) return;
        int fragments = 0;
        std::string why;
        for (int i = 0; i < count && !sink_.stopped(); ++i) {
            Record record;
            if (libevt_file_get_recovered_record_by_index(file, i, record.out(), nullptr) != 1 ||
                !read(record.get(), why)) {
                ++fragments;
                continue;
            }
            if (!seen_.insert(event_.record_number).second) continue;
            sink_.record({event_, {}, true});
        }
        if (fragments > 0)
            reference::reference_note(
                sink_, std::to_string(fragments) +
                           " fragments of old records in free space could not be recovered");
    }

    RecordSink& sink_;
    LogEvent event_;
    std::unordered_set<std::uint32_t> seen_;
    std::unordered_set<std::uint32_t> in_order_;  // read by libevt along the log's chain
};

}  // namespace

void reference::read_evt(std::span<const std::uint8_t> bytes, RecordSink& sink) {
    MemoryInput input(bytes);
    if (!input.error().empty()) {
        reference::reference_unreadable(sink, "file", input.error());
        return;
    }
    libevt_file_t* file = nullptr;
    Error error;
    if (libevt_file_initialize(&file, error.out()) != 1) {
        reference::reference_unreadable(sink, "file", error.message());
        return;
    }
    if (libevt_file_open_file_io_handle(file, input.handle(), LIBEVT_OPEN_READ, error.out()) != 1) {
        reference::reference_unreadable(sink, "file", error.message());
    } else {
        EvtReader(sink).read_file(file, bytes);
        libevt_file_close(file, nullptr);
    }
    libevt_file_free(&file, nullptr);
}

}  // namespace zivirozo::logs
