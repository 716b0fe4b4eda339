#include "logs/evt/file_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "logs/base/little_endian.h"
#include "logs/byte_window.h"
#include "logs/evt/record.h"
#include "logs/evt/record_numbers.h"
#include "logs/place_text.h"
#include "logs/walk_steps.h"

namespace zivirozo::logs::evt {
namespace {

constexpr std::uint32_t kEndOfFileSize = 0x28;
// Far above any record the service writes (one must fit many times in the
// smallest log); a larger length is damage.
constexpr std::uint32_t kLargestRecord = 0x100000;
// Words the service leaves where no record fits.
constexpr std::uint32_t kPaddingWords[] = {0x00000000, 0x00000027};
constexpr std::uint64_t kNoOffset = std::numeric_limits<std::uint64_t>::max();
// The search for an end-of-file record reads the file in blocks of this.
constexpr std::size_t kSearchBlock = std::size_t{1} << 20;
// A byte window reads ahead by at most one block of its own.
constexpr std::uint64_t kWindowBlock = std::uint64_t{1} << 20;
static_assert(FileWalk::kStepOverhang >=
              std::max<std::uint64_t>(kLargestRecord, kSearchBlock + kEndOfFileSize) +
                  kWindowBlock);
// The header, and the end of a record split across the end of the file.
static_assert(FileWalk::kHeadBytes >= kHeaderSize + kLargestRecord + kWindowBlock);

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

}  // namespace

// Positions in the scan are logical: from the scan's start, around the end
// of the file to the byte after the header when the log is wrapped.
//
// A file is read in phases, each of which can stop where its step ends and
// go on in the next: the end-of-file record where the header places it, the
// search for it when it is not there, and the scan of the records.
class FileWalk::State {
  public:
    State(ByteSource& input, RecordSink& sink)
        : input_(input), window_(input), sink_(sink), stream_(!input.seekable()) {}

    // The whole input, a file or a stream.
    void read();
    // A file's reading from `from` up to `limit` (see FileWalk).
    bool walk(std::uint64_t from, std::uint64_t limit);
    void finish();
    std::uint64_t position() const;

  private:
    enum class Phase : std::uint8_t { kHeader, kCheckEnd, kSearchEnd, kScan, kDone };

    // Bytes passed that hold no record: where they start, why, whether they
    // are only the padding the service leaves, and where the search for the
    // next record has come to. Where a step ends inside them, the bytes
    // passed are held while they may still be one record whose length alone
    // is damaged, as the next step may not reach back to them.
    struct Damage {
        std::uint64_t at;
        std::string fault;
        bool padding;
        std::uint64_t next;
        bool may_be_record;
        Bytes held;
    };

    bool read_header();
    void begin_scan();
    bool search_block();
    std::uint64_t physical(std::uint64_t at) const;
    std::span<const std::uint8_t> ring_read(std::uint64_t physical, std::size_t count);
    std::span<const std::uint8_t> fetch(std::uint64_t at, std::size_t count);
    Found frame(std::uint64_t at);
    bool padding_word(std::uint64_t at);
    bool live(std::uint64_t at) const;
    bool scan(std::uint64_t from, std::uint64_t limit);
    void hand_on(std::uint64_t at, std::span<const std::uint8_t> record, bool recovered,
                 bool in_chain);
    void start_damage(std::uint64_t at, std::string fault);
    bool pass_damage(std::uint64_t from, std::uint64_t limit);
    void hold_damage();
    bool joins(std::uint64_t at, std::uint64_t span) const;
    std::span<const std::uint8_t> damaged_bytes(std::uint64_t span);
    ProblemPlace where(std::uint64_t at) const;
    void tell_what_is_missing();

    ByteSource& input_;
    ByteWindow window_;
    RecordSink& sink_;
    const bool stream_;
    Phase phase_ = Phase::kHeader;
    bool header_read_ = false;
    Bookkeeping book_;
    // Whether the file has grown to the log's maximum size, so that records
    // go on after the header where they pass its end (in a wrapped log, and
    // for the end-of-file record of one about to wrap).
    bool full_ring_ = false;
    std::uint64_t max_size_ = 0;
    bool end_of_file_found_ = false;
    bool end_of_file_met_ = false;
    std::uint64_t search_at_ = kHeaderSize;
    // The end of the file, where a full log goes on after the header.
    std::uint64_t ring_end_ = kNoOffset;
    // Where the scan starts (a file's oldest record), its length, and how
    // far it has come.
    std::uint64_t start_ = kHeaderSize;
    std::uint64_t total_ = kNoOffset;
    std::uint64_t at_ = 0;
    std::optional<Damage> damage_;
    // A wrapped log on a stream starts with the end of the record split
    // across the end of the file: it is read with that record.
    bool before_first_ = false;
    // A stream's bytes from here on are held while damage is passed.
    std::uint64_t keep_ = kNoOffset;
    // A stream's first bytes after the header: the end of a record split
    // across the end of the file.
    Bytes head_;
    Bytes scratch_;  // a record joined across the end of the file
    Bytes joined_;   // damage held from steps before, joined to this step's
    LogEvent event_;
    StringSlots strings_;  // the room of the strings a record had beyond the next one's
    NumberRuns in_chain_;
    NumberRuns seen_;
    std::uint64_t chained_ = 0;
    bool have_number_ = false;
    std::uint32_t last_number_ = 0;
};

std::uint64_t FileWalk::State::physical(std::uint64_t at) const {
    const std::uint64_t p = start_ + at;
    return stream_ || p < ring_end_ ? p : p - ring_end_ + kHeaderSize;
}

std::span<const std::uint8_t> FileWalk::State::ring_read(std::uint64_t p, std::size_t count) {
    const std::uint64_t room = ring_end_ - p;
    if (count <= room) return window_.at(p, count);
    const auto first = window_.at(p, static_cast<std::size_t>(room));
    if (!full_ring_ || first.size() < room) return first;
    scratch_.assign(first.begin(), first.end());
    const auto rest = window_.at(kHeaderSize, count - first.size());
    scratch_.insert(scratch_.end(), rest.begin(), rest.end());
    return scratch_;
}

std::span<const std::uint8_t> FileWalk::State::fetch(std::uint64_t at, std::size_t count) {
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

Found FileWalk::State::frame(std::uint64_t at) {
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

bool FileWalk::State::padding_word(std::uint64_t at) {
    const auto word = fetch(at, 4);
    if (word.size() < 4) return true;
    return std::find(std::begin(kPaddingWords), std::end(kPaddingWords),
                     get_le<std::uint32_t>(word, 0)) != std::end(kPaddingWords);
}

// Before the end-of-file record, the log's chain; after it, free space, but
// for the oldest records of a wrapped log read from a stream in file order.
bool FileWalk::State::live(std::uint64_t at) const {
    // A stream also passes what lies before the oldest record of a log that has not wrapped.
    if (stream_ && book_.begin <= book_.end && physical(at) < book_.begin) return false;
    if (!end_of_file_met_) return true;
    return stream_ && book_.begin > book_.end && physical(at) >= book_.begin;
}

ProblemPlace FileWalk::State::where(std::uint64_t at) const {
    ProblemPlace place = ProblemPlace::at_offset(physical(at));
    if (have_number_) place.record = std::uint64_t{last_number_} + 1;
    return place;
}

void FileWalk::State::hand_on(std::uint64_t at, std::span<const std::uint8_t> record,
                              bool recovered, bool in_chain) {
    read_fixed_part(record, event_);
    // Read from the record's 32-bit field.
    const auto number = static_cast<std::uint32_t>(event_.record_number);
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
        const std::string problems = read_details(record, event_, strings_);
        if (!problems.empty())
            sink_.unreadable(ProblemKind::kDamagedRecord,
                             ProblemPlace::record_at(number, physical(at)), problems);
    } else {
        strings_.keep(event_.strings, 0);
    }
    sink_.record({event_, {}, recovered});
    if (in_chain && ++chained_ % 256 == 0) sink_.progress(at, total_ == kNoOffset ? 0 : total_);
}

void FileWalk::State::start_damage(std::uint64_t at, std::string fault) {
    keep_ = physical(at);
    const auto head = fetch(at, 8);
    const bool may_be_record =
        head.size() == 8 &&
        get_le<std::uint32_t>(head, record_field::kSignature) == kRecordSignature;
    damage_ = Damage{at, std::move(fault), padding_word(at), at + 4, may_be_record, {}};
}

// At the end of a step inside damage: holds the bytes passed since the step
// before, while they may still be one record.
void FileWalk::State::hold_damage() {
    Damage& damage = *damage_;
    const std::uint64_t span = damage.next - damage.at;
    const std::uint64_t held = damage.held.size();
    const auto more = damage.may_be_record && span <= kLargestRecord && joins(damage.at, span)
                          ? fetch(damage.at + held, static_cast<std::size_t>(span - held))
                          : std::span<const std::uint8_t>();
    if (more.size() < span - held) {
        damage.may_be_record = false;
        damage.held.clear();
        return;
    }
    damage.held.insert(damage.held.end(), more.begin(), more.end());
}

// Whether `span` bytes from `at` can be read as one record: a file's ring
// joins its end to its start only once it is full.
bool FileWalk::State::joins(std::uint64_t at, std::uint64_t span) const {
    return stream_ || full_ring_ || physical(at) + span <= ring_end_;
}

// The `span` bytes of the damage from its start: read at once, or joined to
// those held from the steps before.
std::span<const std::uint8_t> FileWalk::State::damaged_bytes(std::uint64_t span) {
    const Damage& damage = *damage_;
    if (damage.held.empty()) return fetch(damage.at, static_cast<std::size_t>(span));
    if (!joins(damage.at, span)) return {};
    joined_.assign(damage.held.begin(), damage.held.end());
    const auto rest =
        fetch(damage.at + joined_.size(), static_cast<std::size_t>(span - joined_.size()));
    joined_.insert(joined_.end(), rest.begin(), rest.end());
    return joined_;
}

// Passes the bytes that hold no record, up to the next record or
// end-of-file record, and says what was there; false when the step ended
// first.
bool FileWalk::State::pass_damage(std::uint64_t from, std::uint64_t limit) {
    Damage& damage = *damage_;
    std::uint64_t& next = damage.next;
    Found found;
    for (; next < total_ && !sink_.stopped(); next += 4) {
        const std::uint64_t p = physical(next);
        if (p < from || p >= limit) {
            hold_damage();
            return false;
        }
        if (fetch(next, 4).size() < 4) break;
        found = frame(next);
        if (found.frame != Frame::kNone) break;
        damage.padding = damage.padding && padding_word(next);
    }
    const bool follows = found.frame != Frame::kNone;
    if (!damage.padding) {
        std::string what = damage.fault;
        // A record whose length alone is damaged is still framed by its
        // signature and its closing length.
        std::span<const std::uint8_t> record;
        const std::uint64_t span = next - damage.at;
        if (follows && damage.may_be_record && span >= kRecordFixedPart && span <= kLargestRecord) {
            const auto bytes = damaged_bytes(span);
            if (bytes.size() == span &&
                get_le<std::uint32_t>(bytes, record_field::kSignature) == kRecordSignature &&
                get_le<std::uint32_t>(bytes, bytes.size() - 4) == span)
                record = bytes;
        }
        if (!record.empty())
            what = "its length field is damaged (" + damage.fault +
                   "); read by its closing length " + std::to_string(span) + ", as recovered";
        what += follows ? "; read on at the next record at " + offset_text(physical(next))
                        : "; no record follows";
        sink_.unreadable(ProblemKind::kDamagedRecord, where(damage.at), what);
        if (!record.empty()) hand_on(damage.at, record, true, true);
    }
    keep_ = kNoOffset;
    at_ = next;
    damage_.reset();
    return true;
}

// The records from at_ on; false when the step ended first.
bool FileWalk::State::scan(std::uint64_t from, std::uint64_t limit) {
    while (at_ < total_ && !sink_.stopped()) {
        if (damage_) {
            if (!pass_damage(from, limit)) return false;
            continue;
        }
        const std::uint64_t p = physical(at_);
        if (p < from || p >= limit) return false;
        if (fetch(at_, 1).empty()) break;
        const Found found = frame(at_);
        if (found.frame == Frame::kRecord) {
            before_first_ = false;
            const bool in_chain = live(at_);
            hand_on(at_, fetch(at_, found.length), !in_chain, in_chain);
            at_ += found.length;
        } else if (found.frame == Frame::kEndOfFile) {
            before_first_ = false;
            if (stream_ && !end_of_file_met_) book_ = from_end_of_file(fetch(at_, kEndOfFileSize));
            end_of_file_met_ = true;
            at_ += kEndOfFileSize;
        } else if (before_first_ || !live(at_)) {
            at_ += 4;
        } else {
            start_damage(at_, found.fault);
        }
    }
    if (!window_.error().empty())
        sink_.unreadable(ProblemKind::kReadError, ProblemPlace::at_offset(physical(at_)),
                         "cannot read: " + window_.error());
    return true;
}

bool FileWalk::State::read_header() {
    std::array<std::uint8_t, kHeaderSize> header{};
    {
        const auto bytes = window_.at(0, kHeaderSize);
        if (bytes.size() < kHeaderSize) {
            sink_.unreadable(ProblemKind::kDamagedHeader,
                             ProblemPlace::named(PlacePart::kFileHeader),
                             "the file ends after " + std::to_string(bytes.size()) +
                                 " bytes, inside its 48-byte header (truncated)");
            return false;
        }
        std::copy(bytes.begin(), bytes.end(), header.begin());
    }
    for (const HeaderWord& word : kHeaderWords) {
        const std::uint32_t value = get_le<std::uint32_t>(header, word.offset);
        if (value != word.value)
            sink_.unreadable(ProblemKind::kDamagedHeader,
                             ProblemPlace::named(PlacePart::kFileHeader),
                             std::string(word.name) + " is " + hex_text(value) + " where " +
                                 hex_text(word.value) + " belongs");
    }
    book_ = from_header(header);
    max_size_ = get_le<std::uint32_t>(header, header_field::kMaxSize);
    header_read_ = true;
    return true;
}

// One block of the search for the end-of-file record of a log that was not
// closed, whose header is behind; false once the search has ended.
bool FileWalk::State::search_block() {
    const auto block = window_.at(search_at_, kSearchBlock + kEndOfFileSize);
    for (std::size_t i = 0; i + kEndOfFileSize <= block.size() && i < kSearchBlock; i += 4) {
        if (block[i] == kEndOfFileSize && is_end_of_file(block.subspan(i))) {
            book_ = from_end_of_file(block.subspan(i));
            end_of_file_found_ = true;
            return false;
        }
    }
    if (block.size() < kSearchBlock) return false;
    search_at_ += kSearchBlock;
    return true;
}

void FileWalk::State::begin_scan() {
    if (book_.begin < kHeaderSize || book_.begin >= ring_end_ || book_.begin % 4 != 0) {
        sink_.unreadable(ProblemKind::kDamagedHeader, ProblemPlace::named(PlacePart::kFileHeader),
                         "its oldest record's offset " + hex_text(book_.begin) +
                             " lies outside the file; read from " + hex_text(kHeaderSize));
        book_.begin = kHeaderSize;
    }
    full_ring_ = full_ring_ || (end_of_file_found_ && book_.begin > book_.end);
    start_ = book_.begin;
    total_ = ring_end_ > kHeaderSize ? ring_end_ - kHeaderSize : 0;
    phase_ = Phase::kScan;
}

bool FileWalk::State::walk(std::uint64_t from, std::uint64_t limit) {
    const auto within = [&](std::uint64_t p) { return p >= from && p < limit; };
    for (;;) {
        switch (phase_) {
            case Phase::kHeader:
                if (!read_header()) {
                    phase_ = Phase::kDone;
                    return false;
                }
                ring_end_ = input_.size().value_or(0);
                full_ring_ = ring_end_ == max_size_;
                // The end-of-file record: where the header says, or, when the
                // log was not closed and the header is behind, found by its marks.
                if (book_.end >= kHeaderSize && book_.end < ring_end_) {
                    phase_ = Phase::kCheckEnd;
                } else {
                    sink_.unreadable(ProblemKind::kDamagedHeader,
                                     ProblemPlace::named(PlacePart::kFileHeader),
                                     "it places the end-of-file record at " + hex_text(book_.end) +
                                         ", past the end of the file at " + hex_text(ring_end_) +
                                         " (truncated)");
                    phase_ = Phase::kSearchEnd;
                }
                break;
            case Phase::kCheckEnd:
                if (!within(book_.end)) return true;
                if (const auto record = ring_read(book_.end, kEndOfFileSize);
                    is_end_of_file(record)) {
                    book_ = from_end_of_file(record);
                    end_of_file_found_ = true;
                    begin_scan();
                } else {
                    phase_ = Phase::kSearchEnd;
                }
                break;
            case Phase::kSearchEnd:
                if (search_at_ + kEndOfFileSize > ring_end_ || sink_.stopped()) {
                    begin_scan();
                    break;
                }
                if (!within(search_at_)) return true;
                if (!search_block()) begin_scan();
                break;
            case Phase::kScan:
                if (!scan(from, limit)) return true;
                phase_ = Phase::kDone;
                return false;
            case Phase::kDone:
                return false;
        }
    }
}

std::uint64_t FileWalk::State::position() const {
    switch (phase_) {
        case Phase::kHeader:
            return 0;
        case Phase::kCheckEnd:
            return book_.end;
        case Phase::kSearchEnd:
            return search_at_;
        case Phase::kScan:
            return physical(damage_ ? damage_->next : at_);
        case Phase::kDone:
            break;
    }
    return ring_end_;
}

// What the whole log lacked, once read.
void FileWalk::State::tell_what_is_missing() {
    if (sink_.stopped() || !header_read_) return;
    if (!end_of_file_found_ && !end_of_file_met_)
        sink_.unreadable(ProblemKind::kTruncated, ProblemPlace::named(PlacePart::kEndOfFileRecord),
                         "not found: the file is truncated or damaged");
    if (in_chain_.count() < std::uint64_t{book_.next} - book_.oldest)
        report_breaks(book_.oldest, book_.next, in_chain_, seen_, sink_);
}

void FileWalk::State::finish() {
    walk(0, kNoLimit);
    tell_what_is_missing();
}

void FileWalk::State::read() {
    if (!stream_) {
        finish();
        return;
    }
    if (!read_header()) return;
    const auto head = window_.at(kHeaderSize, kLargestRecord);
    head_.assign(head.begin(), head.end());
    if (book_.begin > book_.end)
        sink_.note({},
                   "a wrapped log read from a stream: its records come in file order, the newest "
                   "before the oldest");
    before_first_ = book_.begin > book_.end;
    phase_ = Phase::kScan;
    scan(0, kNoLimit);
    tell_what_is_missing();
}

FileWalk::FileWalk(ByteSource& input, RecordSink& sink)
    : state_(std::make_unique<State>(input, sink)) {}
FileWalk::~FileWalk() = default;
bool FileWalk::walk_before(std::uint64_t limit) {
    return state_->walk(state_->position(), limit);
}
void FileWalk::finish() {
    state_->finish();
}
std::uint64_t FileWalk::position() const {
    return state_->position();
}

bool recognises(std::span<const std::uint8_t> head) {
    return head.size() >= record_field::kSignature + 4 &&
           get_le<std::uint32_t>(head, record_field::kSignature) == kRecordSignature &&
           get_le<std::uint32_t>(head, record_field::kLength) == kHeaderSize;
}

std::unique_ptr<SteppedRead> read_in_steps(ByteSource& input, RecordSink& sink,
                                           std::uint64_t step_bytes) {
    return walk_steps<FileWalk>(LogFormat::kEvt, input, sink, step_bytes);
}

void read(ByteSource& input, RecordSink& sink) {
    FileWalk::State(input, sink).read();
}

}  // namespace zivirozo::logs::evt
