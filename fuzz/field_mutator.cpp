#include "field_mutator.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "logs/base/crc32.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace zivirozo::fuzzing {
namespace {

// A small random source seeded by libFuzzer, so that a mutation repeats with its seed.
class Dice {
  public:
    explicit Dice(unsigned seed) : state_((std::uint64_t{seed} << 1 | 1) * 0x9E3779B97F4A7C15u) {}
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
    bool one_in(std::size_t n) { return below(n) == 0; }
    template <typename T>
    T pick(std::initializer_list<T> values) {
        return values.begin()[below(values.size())];
    }

  private:
    std::uint64_t state_;
};

// The input being mutated: fields are read and written only where they fit.
struct Buffer {
    std::uint8_t* data;
    std::size_t size;
    std::size_t max_size;

    std::uint32_t u32(std::size_t at) const {
        if (at > size || size - at < 4) return 0;
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{data[at + i]} << (8 * i);
        return v;
    }
    void put(std::size_t at, std::uint64_t value, std::size_t width) {
        if (at > size || size - at < width) return;
        for (std::size_t i = 0; i < width; ++i)
            data[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    void put32(std::size_t at, std::uint32_t value) { put(at, value, 4); }
    std::span<const std::uint8_t> bytes(std::size_t from, std::size_t to) const {
        to = std::min(to, size);
        from = std::min(from, to);
        return {data + from, to - from};
    }
    // Inserts `count` bytes at `at` (copied from `from`, or zero), as far as max_size allows.
    void insert(std::size_t at, const std::uint8_t* from, std::size_t count) {
        if (at > size) return;
        count = std::min(count, max_size - size);
        if (count == 0) return;
        std::vector<std::uint8_t> copy;
        if (from) copy.assign(from, from + count);  // `from` may lie in the part that moves
        std::memmove(data + at + count, data + at, size - at);
        if (from)
            std::memcpy(data + at, copy.data(), count);
        else
            std::memset(data + at, 0, count);
        size += count;
    }
    void erase(std::size_t at, std::size_t count) {
        if (at > size) return;
        count = std::min(count, size - at);
        std::memmove(data + at, data + at + count, size - at - count);
        size -= count;
    }
};

// A size, offset or count at an edge: around its right value, at the limit
// it must keep within, or at the ends of its range.
std::uint32_t edge(Dice& dice, std::uint32_t right, std::uint32_t limit) {
    switch (dice.below(10)) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 2:
            return right - 1;
        case 3:
            return right + 1;
        case 4:
            return limit;
        case 5:
            return limit - 1;
        case 6:
            return limit + 1;
        case 7:
            return 0xFFFFFFFFu;
        case 8:
            return dice.pick<std::uint32_t>({0x7FFFFFFFu, 0x80000000u, 0xFFFFu, 0x10000u});
        default:
            return right + static_cast<std::uint32_t>(dice.below(17)) - 8;
    }
}

// Records framed by their size at `length_at`, a signature at `signature_at`
// and the size again in their last four bytes.
struct Framing {
    std::size_t length_at;
    std::size_t signature_at;
    std::uint32_t signature;
    std::uint32_t smallest;
};
constexpr Framing kEvtxRecord{4, 0, 0x00002A2A, 28};
constexpr Framing kEventRecord{0, 4, 0x654C664C, 56};

struct Frame {
    std::size_t at;
    std::uint32_t size;
};

// The records between `from` and `to` whose signature and size hold (their
// closing size need not), found by their signatures.
std::vector<Frame> frames(const Buffer& b, std::size_t from, std::size_t to, const Framing& f) {
    std::vector<Frame> found;
    to = std::min(to, b.size);
    for (std::size_t at = from; at + f.smallest <= to;) {
        const std::uint32_t size = b.u32(at + f.length_at);
        if (b.u32(at + f.signature_at) == f.signature && size >= f.smallest && size <= to - at) {
            found.push_back({at, size});
            at += size;
        } else {
            ++at;
        }
    }
    return found;
}

void seal_frames(Buffer& b, const std::vector<Frame>& found) {
    for (const Frame& frame : found) b.put32(frame.at + frame.size - 4, frame.size);
}

// A change to one framed record: its size, its place, its copies.
void mutate_frame(Dice& dice, Buffer& b, std::vector<Frame>& found, const Framing& f) {
    if (found.empty()) return;
    const Frame frame = found[dice.below(found.size())];
    switch (dice.below(6)) {
        case 0: {  // its size at an edge, closed there when it fits
            const std::uint32_t size =
                edge(dice, frame.size, static_cast<std::uint32_t>(b.size - frame.at));
            b.put32(frame.at + f.length_at, size);
            if (dice.one_in(2) && size >= 4) b.put32(frame.at + size - 4, size);
            break;
        }
        case 1:  // a copy right after it
            b.insert(frame.at + frame.size, b.data + frame.at, frame.size);
            break;
        case 2:  // gone
            b.erase(frame.at, frame.size);
            break;
        case 3: {  // a copy over another, or at any byte (a record found in free space)
            const std::size_t to =
                dice.one_in(2) ? found[dice.below(found.size())].at : dice.below(b.size);
            const std::size_t count = std::min<std::size_t>(frame.size, b.size - to);
            std::memmove(b.data + to, b.data + frame.at, count);
            break;
        }
        case 4:  // the input cut inside it
            b.size = frame.at + dice.below(frame.size);
            break;
        default: {  // its closing size off by a little
            b.put32(frame.at + frame.size - 4, edge(dice, frame.size, frame.size));
            break;
        }
    }
    found = frames(b, 0, b.size, f);
}

// An offset or size inside an event record's fixed part at an edge.
void mutate_event_record_field(Dice& dice, Buffer& b, const std::vector<Frame>& found) {
    if (found.empty()) return;
    const Frame frame = found[dice.below(found.size())];
    // String count; string, SID and data offsets and lengths.
    const std::size_t field = dice.pick<std::size_t>({26, 36, 40, 44, 48, 52});
    const std::uint32_t now = b.u32(frame.at + field);
    if (field == 26)
        b.put(frame.at + field, dice.pick<std::uint32_t>({0, 1, 2, 0xFF, 0xFFFF, now + 1}), 2);
    else
        b.put32(frame.at + field, edge(dice, now, frame.size));
}

// libFuzzer's own mutation of the bytes, which may grow the input.
void mutate_bytes(Buffer& b) {
    b.size = LLVMFuzzerMutate(b.data, b.size, b.max_size);
}

// ---- .evtx chunks

constexpr std::size_t kChunkHeader = 512;
constexpr std::size_t kChunkSize = 65536;
constexpr std::uint8_t kChunkSignature[8] = {'E', 'l', 'f', 'C', 'h', 'n', 'k', 0};

// Offsets inside the records' binary XML that point back into the chunk:
// names and templates another record may point at too.
std::vector<std::uint32_t> back_offsets(const Buffer& b, const std::vector<Frame>& found) {
    std::vector<std::uint32_t> offsets;
    for (const Frame& frame : found)
        for (std::size_t at = frame.at + 24; at + 8 <= frame.at + frame.size; ++at) {
            const std::uint32_t v = b.u32(at);
            if (v >= kChunkHeader && v <= at + 4 && v != at) offsets.push_back(v);
            if (offsets.size() > 4096) return offsets;
        }
    return offsets;
}

}  // namespace

void seal_evtx_chunk(std::span<std::uint8_t> chunk) {
    if (chunk.size() < kChunkHeader) return;
    Buffer b{chunk.data(), chunk.size(), chunk.size()};
    const std::size_t free_at = b.u32(48);
    if (free_at >= kChunkHeader && free_at <= kChunkSize) {
        // Past the input, the chunk holds zeros.
        static constexpr std::uint8_t kZeros[kChunkSize] = {};
        const std::size_t held = std::min(free_at, chunk.size());
        const std::uint32_t crc = logs::crc32(chunk.subspan(kChunkHeader, held - kChunkHeader));
        b.put32(52, logs::crc32(std::span(kZeros, free_at - held), crc));
    }
    b.put32(124,
            logs::crc32(chunk.subspan(128, kChunkHeader - 128), logs::crc32(chunk.first(120))));
}

std::size_t mutate_evtx_chunk(std::uint8_t* data, std::size_t size, std::size_t max_size,
                              unsigned seed) {
    Dice dice(seed);
    Buffer b{data, size, std::min(max_size, kChunkSize)};
    if (dice.one_in(3) || b.size < kChunkHeader) {
        mutate_bytes(b);
        if (dice.one_in(2)) seal_evtx_chunk({b.data, b.size});
        return b.size;
    }
    std::vector<Frame> found = frames(b, kChunkHeader, b.size, kEvtxRecord);
    const std::size_t changes = 1 + dice.below(3);
    for (std::size_t i = 0; i < changes && b.size >= kChunkHeader; ++i) {
        switch (dice.below(7)) {
            case 0:
                std::memcpy(b.data, kChunkSignature, sizeof kChunkSignature);
                break;
            case 1: {  // the free space offset: after the chain, or at an edge
                const std::uint32_t end =
                    found.empty() ? kChunkHeader
                                  : static_cast<std::uint32_t>(found.back().at + found.back().size);
                b.put32(48, dice.one_in(2) ? end : edge(dice, end, kChunkSize));
                break;
            }
            case 2:
                mutate_frame(dice, b, found, kEvtxRecord);
                break;
            case 3: {  // a record's number: another's, or at an edge
                if (found.empty()) break;
                const Frame& frame = found[dice.below(found.size())];
                const Frame& other = found[dice.below(found.size())];
                const std::uint32_t number = b.u32(other.at + 8);
                b.put(frame.at + 8, dice.one_in(2) ? number : edge(dice, number, number), 8);
                break;
            }
            case 4: {  // an offset in binary XML pointed at another name or template
                if (found.empty()) break;
                const std::vector<std::uint32_t> offsets = back_offsets(b, found);
                const Frame& frame = found[dice.below(found.size())];
                if (frame.size <= 32) break;
                const std::size_t at = frame.at + 24 + dice.below(frame.size - 32);
                const std::uint32_t value =
                    !offsets.empty() && dice.one_in(2)
                        ? offsets[dice.below(offsets.size())]
                        : dice.pick<std::uint32_t>({static_cast<std::uint32_t>(at + 4),
                                                    static_cast<std::uint32_t>(at),
                                                    static_cast<std::uint32_t>(frame.at + 24),
                                                    static_cast<std::uint32_t>(kChunkHeader),
                                                    static_cast<std::uint32_t>(b.size)});
                b.put32(at, value);
                break;
            }
            case 5: {  // a count or size in binary XML at an edge
                if (found.empty()) break;
                const Frame& frame = found[dice.below(found.size())];
                if (frame.size <= 28) break;
                const std::size_t at = frame.at + 24 + dice.below(frame.size - 28);
                b.put(at, dice.pick<std::uint32_t>({0, 1, 2, 0x7F, 0x80, 0xFF, 0xFFFF}),
                      dice.one_in(2) ? 2 : 1);
                break;
            }
            default:
                mutate_bytes(b);
                found = frames(b, kChunkHeader, b.size, kEvtxRecord);
                break;
        }
    }
    if (!dice.one_in(4)) {
        seal_frames(b, found);
        seal_evtx_chunk({b.data, b.size});
    }
    return b.size;
}

std::size_t mutate_evtx_file(std::uint8_t* data, std::size_t size, std::size_t max_size,
                             unsigned seed) {
    constexpr std::size_t kFileHeader = 4096;
    Dice dice(seed);
    Buffer b{data, size, max_size};
    if (dice.one_in(3) || b.size < kFileHeader + kChunkHeader) {
        mutate_bytes(b);
    } else {
        // One chunk mutated in place, at its own size: the chunks after it stay where they are.
        const std::size_t chunks = (b.size - kFileHeader + kChunkSize - 1) / kChunkSize;
        const std::size_t at = kFileHeader + dice.below(chunks) * kChunkSize;
        const std::size_t held = std::min(kChunkSize, b.size - at);
        const std::size_t left =
            mutate_evtx_chunk(b.data + at, held, held, static_cast<unsigned>(dice.next()));
        std::memset(b.data + at + left, 0, held - left);
        switch (dice.below(5)) {
            case 0:  // the header's chunk count: the file's, or at an edge
                b.put(42,
                      dice.one_in(2) ? chunks
                                     : edge(dice, static_cast<std::uint32_t>(chunks), 0xFFFF),
                      2);
                break;
            case 1:  // the dirty flag
                b.data[120] ^= 1;
                break;
            case 2:  // the next record's number at an edge
                b.put(24, edge(dice, b.u32(24), b.u32(24)), 8);
                break;
            case 3:  // the file signature broken, or made whole
                if (dice.one_in(2))
                    b.data[dice.below(8)] ^= 0x20;
                else
                    std::memcpy(b.data, "ElfFile", 8);
                break;
            default:
                break;
        }
    }
    if (b.size >= 128 && !dice.one_in(4)) b.put32(124, logs::crc32({b.data, 120}));
    return b.size;
}

std::size_t mutate_binary_xml(std::uint8_t* data, std::size_t size, std::size_t max_size,
                              unsigned seed, std::uint32_t base,
                              std::span<const std::uint32_t> known) {
    Dice dice(seed);
    Buffer b{data, size, max_size};
    if (dice.one_in(3) || b.size < 8) {
        mutate_bytes(b);
        return b.size;
    }
    const std::size_t at = dice.below(b.size - 3);
    switch (dice.below(4)) {
        case 0:  // an offset: a template or name before the record, or right here
            b.put32(at, !known.empty() && dice.one_in(2)
                            ? known[dice.below(known.size())]
                            : dice.pick<std::uint32_t>(
                                  {static_cast<std::uint32_t>(base + at + 4),
                                   static_cast<std::uint32_t>(base + at),
                                   static_cast<std::uint32_t>(base + dice.below(at + 1)),
                                   static_cast<std::uint32_t>(dice.below(base))}));
            break;
        case 1:  // a count or a size
            b.put(at, dice.pick<std::uint32_t>({0, 1, 2, 3, 0x7F, 0x80, 0xFF, 0xFFFF}),
                  dice.one_in(2) ? 2 : 1);
            break;
        case 2: {  // a token of binary XML, or a value's type
            const std::uint8_t token =
                static_cast<std::uint8_t>(dice.below(0x10)) | (dice.one_in(4) ? 0x40 : 0);
            const std::uint8_t type = static_cast<std::uint8_t>(
                dice.one_in(4)
                    ? 0x80 | dice.below(0x16)
                    : dice.pick<int>({0x21, 0x23, 0x13, 0x11, 0x12, 0x0F, 0x0E, 0x01, 0x02}));
            b.data[at] = dice.one_in(2) ? token : type;
            break;
        }
        default:
            mutate_bytes(b);
            break;
    }
    return b.size;
}

// ---- .evt files and ANSI records

namespace {

constexpr std::size_t kEvtHeader = 0x30;
constexpr std::uint32_t kEndOfFileSize = 0x28;
constexpr std::uint32_t kEndOfFileMarks[] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};

// Where the end-of-file record lies, or the input's size.
std::size_t end_of_file(const Buffer& b) {
    for (std::size_t at = kEvtHeader; at + kEndOfFileSize <= b.size; at += 4)
        if (b.u32(at) == kEndOfFileSize && b.u32(at + 4) == kEndOfFileMarks[0] &&
            b.u32(at + 8) == kEndOfFileMarks[1])
            return at;
    return b.size;
}

void write_end_of_file(Buffer& b, std::size_t at) {
    b.put32(at, kEndOfFileSize);
    for (std::size_t i = 0; i < 4; ++i) b.put32(at + 4 + 4 * i, kEndOfFileMarks[i]);
    b.put32(at + 36, kEndOfFileSize);
}

// The header's and the end-of-file record's bookkeeping made to match the
// records: the oldest's offset and number, the end-of-file record's offset,
// the next number.
void seal_evt(Buffer& b, const std::vector<Frame>& found, std::size_t oldest_index) {
    static constexpr std::pair<std::size_t, std::uint32_t> kFixed[] = {
        {0, 0x30}, {4, 0x654C664C}, {8, 1}, {12, 1}, {44, 0x30}};
    for (const auto& [at, value] : kFixed) b.put32(at, value);
    const std::size_t eof = end_of_file(b);
    std::uint32_t oldest = 0;
    std::uint32_t next = 1;
    std::uint32_t begin = kEvtHeader;
    if (!found.empty()) {
        const Frame& first = found[std::min(oldest_index, found.size() - 1)];
        begin = static_cast<std::uint32_t>(first.at);
        oldest = b.u32(first.at + 8);
        next = oldest + static_cast<std::uint32_t>(found.size());
    }
    for (std::size_t at : {std::size_t{16}, eof + 20}) {
        b.put32(at, begin);
        b.put32(at + 4, static_cast<std::uint32_t>(eof));
        b.put32(at + 8, next);
        b.put32(at + 12, oldest);
    }
}

}  // namespace

std::size_t mutate_evt_file(std::uint8_t* data, std::size_t size, std::size_t max_size,
                            unsigned seed) {
    Dice dice(seed);
    Buffer b{data, size, max_size};
    if (dice.one_in(3) || b.size < kEvtHeader) {
        mutate_bytes(b);
        return b.size;
    }
    std::vector<Frame> found = frames(b, kEvtHeader, b.size, kEventRecord);
    std::size_t oldest = 0;
    bool seal = !dice.one_in(4);
    const std::size_t changes = 1 + dice.below(3);
    for (std::size_t i = 0; i < changes && b.size >= kEvtHeader; ++i) {
        switch (dice.below(7)) {
            case 0:
                mutate_frame(dice, b, found, kEventRecord);
                found = frames(b, kEvtHeader, b.size, kEventRecord);
                break;
            case 1:
                mutate_event_record_field(dice, b, found);
                break;
            case 2: {  // the ring: the records turned around the end of the file
                if (b.size <= kEvtHeader + 8) break;
                const std::size_t body = b.size - kEvtHeader;
                const std::size_t turn = (found.empty() || dice.one_in(3))
                                             ? dice.below(body / 4) * 4
                                             : found[dice.below(found.size())].at - kEvtHeader;
                std::rotate(b.data + kEvtHeader, b.data + kEvtHeader + turn, b.data + b.size);
                b.put32(32,
                        static_cast<std::uint32_t>(b.size));  // the file is the log's maximum size
                found = frames(b, kEvtHeader, b.size, kEventRecord);
                // The oldest record now lies at the far end of the file.
                oldest = found.empty() ? 0 : dice.below(found.size());
                if (seal) {
                    seal_frames(b, found);
                    seal_evt(b, found, oldest);
                    b.put32(32, static_cast<std::uint32_t>(b.size));
                    return b.size;
                }
                break;
            }
            case 3: {  // a header field at an edge
                const std::size_t field = dice.pick<std::size_t>({16, 20, 24, 28, 32, 36});
                b.put32(field, edge(dice, b.u32(field), static_cast<std::uint32_t>(b.size)));
                seal = false;
                break;
            }
            case 4: {  // an end-of-file record after the last record, or none
                const std::size_t eof = end_of_file(b);
                if (eof < b.size && dice.one_in(2)) {
                    b.erase(eof, kEndOfFileSize);
                } else {
                    const std::size_t at =
                        found.empty() ? kEvtHeader : found.back().at + found.back().size;
                    b.insert(at, nullptr, kEndOfFileSize);
                    write_end_of_file(b, at);
                }
                found = frames(b, kEvtHeader, b.size, kEventRecord);
                break;
            }
            case 5: {  // a record's number: another's, or at an edge
                if (found.empty()) break;
                const Frame& frame = found[dice.below(found.size())];
                const std::uint32_t number = b.u32(found[dice.below(found.size())].at + 8);
                b.put32(frame.at + 8, dice.one_in(2) ? number : edge(dice, number, number));
                break;
            }
            default:
                mutate_bytes(b);
                found = frames(b, kEvtHeader, b.size, kEventRecord);
                break;
        }
    }
    if (seal) {
        seal_frames(b, found);
        seal_evt(b, found, oldest);
    }
    return b.size;
}

std::size_t mutate_ansi_records(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                unsigned seed) {
    Dice dice(seed);
    Buffer b{data, size, max_size};
    if (dice.one_in(3)) {
        mutate_bytes(b);
        return b.size;
    }
    std::vector<Frame> found = frames(b, 0, b.size, kEventRecord);
    if (found.empty()) {
        mutate_bytes(b);
        return b.size;
    }
    if (dice.one_in(2))
        mutate_frame(dice, b, found, kEventRecord);
    else
        mutate_event_record_field(dice, b, found);
    if (!dice.one_in(4)) seal_frames(b, frames(b, 0, b.size, kEventRecord));
    return b.size;
}

}  // namespace zivirozo::fuzzing
