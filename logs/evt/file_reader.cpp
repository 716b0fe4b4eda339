#include "logs/evt/file_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <string>

#include "common/little_endian.h"
#include "logs/byte_window.h"
#include "logs/evt/record.h"
#include "logs/evt/record_numbers.h"
#include "logs/place_text.h"

namespace zivirozo::logs::evt {
namespace {

constexpr std::uint64_t kHeaderSize = 0x30;
constexpr std::uint32_t kEndOfFileSize = 0x28;
// Far above any record the service writes (one must fit many times in the
// smallest log); a larger length is damage.
constexpr std::uint32_t kLargestRecord = 0x100000;
// Words the service leaves where no record fits.
constexpr std::uint32_t kPaddingWords[] = {0x00000000, 0x00000027};
constexpr std::uint64_t kNoOffset = std::numeric_limits<std::uint64_t>::max();

// The header's fixed words: offset, value, name.
struct HeaderWord {
    std::size_t offset;
    std::uint32_t value;
    const char* name;
};
constexpr HeaderWord kHeaderWords[] = {
    {0, 0x30, "header size"}, {4, kRecordSignature, "signature"}, {8, 1, "major version"},
    {12, 1, "minor version"}, {44, 0x30, "closing header size"},
};

// The end-of-file record's words: its size at both ends and four marks.
constexpr std::pair<std::size_t, std::uint32_t> kEndOfFileWords[] = {
    {0, kEndOfFileSize}, {4, 0x11111111},  {8, 0x22222222},
    {12, 0x33333333},    {16, 0x44444444}, {36, kEndOfFileSize},
};

bool is_end_of_file(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kEndOfFileSize) return false;
    for (const auto& [offset, value] : kEndOfFileWords)
        if (get_le<std::uint32_t>(bytes, offset) != value) return false;
    return true;
}

// Where the log's records lie and which numbers they carry, as the header
// or the end-of-file record (current in a log that was not closed) says.
struct Bookkeeping {
    std::uint64_t begin = kHeaderSize;  // the oldest record
    std::uint64_t end = kHeaderSize;    // the end-of-file record
    std::uint32_t next = 0;             // the number of the next record to be written
    std::uint32_t oldest = 0;
};

// Where the header and the end-of-file record keep the bookkeeping: the
// offsets of the oldest record and of the end-of-file record, the next
// record's number and the oldest's, in that order; the header's maximum size.
namespace header_field {
inline constexpr std::size_t kStartOffset = 16;
inline constexpr std::size_t kMaxSize = 32;
}  // namespace header_field
namespace end_of_file_field {
inline constexpr std::size_t kStartOffset = 20;
}  // namespace end_of_file_field

Bookkeeping bookkeeping_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return {get_le<std::uint32_t>(bytes, at), get_le<std::uint32_t>(bytes, at + 4),
            get_le<std::uint32_t>(bytes, at + 8), get_le<std::uint32_t>(bytes, at + 12)};
}

Bookkeeping from_header(std::span<const std::uint8_t> header) {
    return bookkeeping_at(header, header_field::kStartOffset);
}

Bookkeeping from_end_of_file(std::span<const std::uint8_t> record) {
    return bookkeeping_at(record, end_of_file_field::kStartOffset);
}

enum class Frame { kRecord, kEndOfFile, kNone };

struct Found {
    Frame frame = Frame::kNone;
    std::uint32_t length = 0;
    std::string fault;  // why there is no record, for kNone
};

// Positions in the scan are logical: from the scan's start, around the end
// of the file to the byte after the header when the log is wrapped.
class Reader {
  public:
    Reader(ByteSource& input, RecordSink& sink)
        : input_(input), window_(input), sink_(sink), stream_(!input.seekable()) {}

    void read();

  private:
    std::uint64_t physical(std::uint64_t at) const;
    std::span<const std::uint8_t> ring_read(std::uint64_t physical, std::size_t count);
    std::span<const std::uint8_t> fetch(std::uint64_t at, std::size_t count);
    Found frame(std::uint64_t at);
    bool padding_word(std::uint64_t at);
    bool live(std::uint64_t at) const;
    bool locate_end_of_file();
    void scan();
    void hand_on(std::uint64_t at, std::uint32_t length, bool recovered, bool in_chain);
    std::uint64_t pass_damage(std::uint64_t at, const std::string& fault);
    std::string where(std::uint64_t at) const;

    ByteSource& input_;
    ByteWindow window_;
    RecordSink& sink_;
    const bool stream_;
    Bookkeeping book_;
    // Whether the file has grown to the log's maximum size, so that records
    // go on after the header where they pass its end (in a wrapped log, and
    // for the end-of-file record of one about to wrap).
    bool full_ring_ = false;
    std::uint64_t max_size_ = 0;
    bool end_of_file_met_ = false;
    // The end of the file, where a full log goes on after the header.
    std::uint64_t ring_end_ = kNoOffset;
    // Where the scan starts (a file's oldest record), and its length.
    std::uint64_t start_ = kHeaderSize;
    std::uint64_t total_ = kNoOffset;
    // A stream's bytes from here on are held while damage is passed.
    std::uint64_t keep_ = kNoOffset;
    // A stream's first bytes after the header: the end of a record split
    // across the end of the file.
    Bytes head_;
    Bytes scratch_;  // a record joined across the end of the file
    LogEvent event_;
    NumberRuns in_chain_;
    NumberRuns seen_;
    std::uint64_t chained_ = 0;
    bool have_number_ = false;
    std::uint32_t last_number_ = 0;
};

std::uint64_t Reader::physical(std::uint64_t at) const {
    const std::uint64_t p = start_ + at;
    return stream_ || p < ring_end_ ? p : p - ring_end_ + kHeaderSize;
}

std::span<const std::uint8_t> Reader::ring_read(std::uint64_t p, std::size_t count) {
    const std::uint64_t room = ring_end_ - p;
    if (count <= room) return window_.at(p, count);
    const auto first = window_.at(p, static_cast<std::size_t>(room));
    if (!full_ring_ || first.size() < room) return first;
    scratch_.assign(first.begin(), first.end());
    const auto rest = window_.at(kHeaderSize, count - first.size());
    scratch_.insert(scratch_.end(), rest.begin(), rest.end());
    return scratch_;
}

std::span<const std::uint8_t> Reader::fetch(std::uint64_t at, std::size_t count) {
    const std::uint64_t p = physical(at);
    if (!stream_) return ring_read(p, count);
    // A stream holds the bytes from keep_ on (at most one record's worth)
    // so that a record whose length is damaged can still be read whole.
    std::uint64_t from = p;
    if (keep_ < p) from = std::max(keep_, p > kLargestRecord ? p - kLargestRecord : 0);
    const auto held = window_.at(from, static_cast<std::size_t>(p - from) + count);
    const auto got =
        held.subspan(static_cast<std::size_t>(std::min<std::uint64_t>(held.size(), p - from)));
    if (got.size() == count || head_.empty() || !window_.end() ||
        p + got.size() != *window_.end() || *window_.end() != max_size_)
        return got;
    scratch_.assign(got.begin(), got.end());
    const std::size_t rest = std::min(count - got.size(), head_.size());
    scratch_.insert(scratch_.end(), head_.begin(),
                    head_.begin() + static_cast<std::ptrdiff_t>(rest));
    return scratch_;
}

Found Reader::frame(std::uint64_t at) {
    const auto head = fetch(at, 8);
    if (head.size() < 8)
        return {Frame::kNone, 0, "the file ends inside a record's header (truncated)"};
    const std::uint32_t length = get_le<std::uint32_t>(head, record_field::kLength);
    const std::uint32_t signature = get_le<std::uint32_t>(head, record_field::kSignature);
    if (length == kEndOfFileSize && signature == kEndOfFileWords[1].second &&
        is_end_of_file(fetch(at, kEndOfFileSize)))
        return {Frame::kEndOfFile, kEndOfFileSize, {}};
    if (signature != kRecordSignature) return {Frame::kNone, 0, "no record here"};
    if (length < kRecordFixedPart)
        return {Frame::kNone, 0, "record length " + std::to_string(length) + " is too small"};
    if (length > kLargestRecord)
        return {Frame::kNone, 0,
                "record length " + std::to_string(length) + " is larger than the log allows"};
    const auto record = fetch(at, length);
    if (record.size() < length)
        return {Frame::kNone, 0,
                "record of " + std::to_string(length) + " bytes, but the file ends after " +
                    std::to_string(record.size()) + " (truncated)"};
    if (length > total_ - at)
        return {Frame::kNone, 0,
                "record length " + std::to_string(length) + " runs past the log's oldest record"};
    const std::uint32_t closing = get_le<std::uint32_t>(record, length - 4);
    if (closing != length)
        return {Frame::kNone, 0,
                "the record's closing length " + std::to_string(closing) +
                    " does not match its length " + std::to_string(length)};
    return {Frame::kRecord, length, {}};
}

bool Reader::padding_word(std::uint64_t at) {
    const auto word = fetch(at, 4);
    if (word.size() < 4) return true;
    return std::find(std::begin(kPaddingWords), std::end(kPaddingWords),
                     get_le<std::uint32_t>(word, 0)) != std::end(kPaddingWords);
}

// Before the end-of-file record, the log's chain; after it, free space, but
// for the oldest records of a wrapped log read from a stream in file order.
bool Reader::live(std::uint64_t at) const {
    // A stream also passes what lies before the oldest record of a log that has not wrapped.
    if (stream_ && book_.begin <= book_.end && physical(at) < book_.begin) return false;
    if (!end_of_file_met_) return true;
    return stream_ && book_.begin > book_.end && physical(at) >= book_.begin;
}

std::string Reader::where(std::uint64_t at) const {
    const std::string offset = offset_text(physical(at));
    return have_number_ ? "record " + std::to_string(last_number_ + 1) + " at " + offset : offset;
}

// The end-of-file record of a file: where the header says, or, when the log
// was not closed and the header is behind, found by its marks.
bool Reader::locate_end_of_file() {
    if (book_.end >= kHeaderSize && book_.end < ring_end_) {
        const auto record = ring_read(book_.end, kEndOfFileSize);
        if (is_end_of_file(record)) {
            book_ = from_end_of_file(record);
            return true;
        }
    } else {
        sink_.unreadable("file header", "it places the end-of-file record at " +
                                            hex_text(book_.end) + ", past the end of the file at " +
                                            hex_text(ring_end_) + " (truncated)");
    }
    constexpr std::size_t kBlock = 1 << 20;
    for (std::uint64_t p = kHeaderSize; p + kEndOfFileSize <= ring_end_ && !sink_.stopped();
         p += kBlock) {
        const auto block = window_.at(p, kBlock + kEndOfFileSize);
        for (std::size_t i = 0; i + kEndOfFileSize <= block.size() && i < kBlock; i += 4) {
            if (block[i] == kEndOfFileSize && is_end_of_file(block.subspan(i))) {
                book_ = from_end_of_file(block.subspan(i));
                return true;
            }
        }
        if (block.size() < kBlock) break;
    }
    return false;
}

void Reader::hand_on(std::uint64_t at, std::uint32_t length, bool recovered, bool in_chain) {
    const auto record = fetch(at, length);
    read_fixed_part(record, event_);
    const std::uint32_t number = event_.record_number;
    if (!in_chain) {
        // The free space keeps overwritten copies of records the log still
        // holds; a stream meets the oldest of them only later.
        if (seen_.contains(number) ||
            (stream_ && end_of_file_met_ && number >= book_.oldest && number < book_.next))
            return;
    } else {
        in_chain_.insert(number);
        have_number_ = true;
        last_number_ = number;
    }
    seen_.insert(number);
    if (sink_.wants_details(event_)) {
        const std::string problems = read_details(record, event_);
        if (!problems.empty())
            sink_.unreadable(
                "record " + std::to_string(number) + " at " + offset_text(physical(at)), problems);
    }
    sink_.record({event_, {}, recovered});
    if (in_chain && ++chained_ % 256 == 0) sink_.progress(at, total_ == kNoOffset ? 0 : total_);
}

// Passes the bytes at `at` that hold no record, up to the next record or
// end-of-file record, and says what was there; returns where reading goes on.
std::uint64_t Reader::pass_damage(std::uint64_t at, const std::string& fault) {
    keep_ = physical(at);
    bool padding = padding_word(at);
    std::uint64_t next = at + 4;
    Found found;
    for (; next < total_ && !sink_.stopped(); next += 4) {
        if (fetch(next, 4).size() < 4) break;
        found = frame(next);
        if (found.frame != Frame::kNone) break;
        padding = padding && padding_word(next);
    }
    const bool follows = found.frame != Frame::kNone;
    if (!padding) {
        std::string what = fault;
        // A record whose length alone is damaged is still framed by its
        // signature and its closing length.
        bool whole = false;
        const std::uint64_t span = next - at;
        if (follows && span >= kRecordFixedPart && span <= kLargestRecord) {
            const auto record = fetch(at, static_cast<std::size_t>(span));
            whole = record.size() == span &&
                    get_le<std::uint32_t>(record, record_field::kSignature) == kRecordSignature &&
                    get_le<std::uint32_t>(record, record.size() - 4) == span;
        }
        if (whole)
            what = "its length field is damaged (" + fault + "); read by its closing length " +
                   std::to_string(span) + ", as recovered";
        what += follows ? "; read on at the next record at " + offset_text(physical(next))
                        : "; no record follows";
        sink_.unreadable(where(at), what);
        if (whole) hand_on(at, static_cast<std::uint32_t>(span), true, true);
    }
    keep_ = kNoOffset;
    return next;
}

void Reader::scan() {
    std::uint64_t at = 0;
    // A wrapped log on a stream starts with the end of the record split
    // across the end of the file: it is read with that record.
    bool before_first = stream_ && book_.begin > book_.end;
    while (at < total_ && !sink_.stopped()) {
        if (fetch(at, 1).empty()) break;
        const Found found = frame(at);
        if (found.frame == Frame::kRecord) {
            before_first = false;
            const bool in_chain = live(at);
            hand_on(at, found.length, !in_chain, in_chain);
            at += found.length;
        } else if (found.frame == Frame::kEndOfFile) {
            before_first = false;
            if (stream_ && !end_of_file_met_) book_ = from_end_of_file(fetch(at, kEndOfFileSize));
            end_of_file_met_ = true;
            at += kEndOfFileSize;
        } else if (before_first || !live(at)) {
            at += 4;
        } else {
            at = pass_damage(at, found.fault);
        }
    }
    if (!window_.error().empty())
        sink_.unreadable(offset_text(physical(at)), "cannot read: " + window_.error());
}

void Reader::read() {
    std::array<std::uint8_t, kHeaderSize> header{};
    {
        const auto bytes = window_.at(0, kHeaderSize);
        if (bytes.size() < kHeaderSize) {
            sink_.unreadable("file header", "the file ends after " + std::to_string(bytes.size()) +
                                                " bytes, inside its 48-byte header (truncated)");
            return;
        }
        std::copy(bytes.begin(), bytes.end(), header.begin());
    }
    for (const HeaderWord& word : kHeaderWords) {
        const std::uint32_t value = get_le<std::uint32_t>(header, word.offset);
        if (value != word.value)
            sink_.unreadable("file header", std::string(word.name) + " is " + hex_text(value) +
                                                " where " + hex_text(word.value) + " belongs");
    }
    book_ = from_header(header);
    max_size_ = get_le<std::uint32_t>(header, header_field::kMaxSize);
    bool end_of_file_found = false;
    if (!stream_) {
        ring_end_ = input_.size().value_or(0);
        full_ring_ = ring_end_ == max_size_;
        end_of_file_found = locate_end_of_file();
        if (book_.begin < kHeaderSize || book_.begin >= ring_end_ || book_.begin % 4 != 0) {
            sink_.unreadable("file header", "its oldest record's offset " + hex_text(book_.begin) +
                                                " lies outside the file; read from " +
                                                hex_text(kHeaderSize));
            book_.begin = kHeaderSize;
        }
        full_ring_ = full_ring_ || (end_of_file_found && book_.begin > book_.end);
        start_ = book_.begin;
        total_ = ring_end_ > kHeaderSize ? ring_end_ - kHeaderSize : 0;
    } else {
        const auto head = window_.at(kHeaderSize, kLargestRecord);
        head_.assign(head.begin(), head.end());
        if (book_.begin > book_.end)
            sink_.note(
                "a wrapped log read from a stream: its records come in file order, the newest "
                "before the oldest");
    }
    scan();
    if (sink_.stopped()) return;
    if (!end_of_file_found && !end_of_file_met_)
        sink_.unreadable("end-of-file record", "not found: the file is truncated or damaged");
    if (in_chain_.count() < std::uint64_t{book_.next} - book_.oldest)
        report_breaks(book_.oldest, book_.next, in_chain_, seen_, sink_);
}

}  // namespace

void read(ByteSource& input, RecordSink& sink) {
    Reader(input, sink).read();
}

}  // namespace zivirozo::logs::evt
