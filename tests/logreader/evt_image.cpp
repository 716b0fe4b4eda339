#include "evt_image.h"

#include "logwriter/evt_writer.h"

namespace zivirozo::logs::testing {
namespace {

constexpr std::uint64_t kHeaderSize = 0x30;

}  // namespace

void put_in_ring(Bytes& image, std::uint64_t at, const Bytes& bytes) {
    for (const std::uint8_t byte : bytes) {
        if (at == image.size()) at = kHeaderSize;
        image[at++] = byte;
    }
}

EvtImage evt_image(const std::vector<LogEvent>& events, const EvtLayout& layout) {
    EvtImage image;
    image.bytes.assign(layout.file_size, 0);
    std::uint64_t at = layout.oldest_at;
    for (const LogEvent& event : events) {
        image.record_offsets.push_back(at);
        const Bytes record = evt_record(event);
        put_in_ring(image.bytes, at, record);
        at = (at + record.size() - kHeaderSize) % (layout.file_size - kHeaderSize) + kHeaderSize;
    }
    image.end_of_file = at;
    const std::uint32_t oldest = events.empty() ? 1 : events.front().record_number;
    const std::uint32_t next = events.empty() ? 1 : events.back().record_number + 1;
    Bytes eof(0x28, 0);
    put_le(eof, 0, 0x28u);
    put_le(eof, 4, 0x11111111u);
    put_le(eof, 8, 0x22222222u);
    put_le(eof, 12, 0x33333333u);
    put_le(eof, 16, 0x44444444u);
    put_le(eof, 20, static_cast<std::uint32_t>(layout.oldest_at));
    put_le(eof, 24, static_cast<std::uint32_t>(at));
    put_le(eof, 28, next);
    put_le(eof, 32, oldest);
    put_le(eof, 36, 0x28u);
    put_in_ring(image.bytes, at, eof);

    Bytes& h = image.bytes;
    put_le(h, 0, std::uint32_t{0x30});
    put_le(h, 4, 0x654C664Cu);
    put_le(h, 8, 1u);
    put_le(h, 12, 1u);
    const bool wrapped = layout.oldest_at > at;
    if (layout.stale_header && events.size() > 1) {
        // As it stood when the first record alone was written.
        put_le(h, 16, static_cast<std::uint32_t>(layout.oldest_at));
        put_le(h, 20, static_cast<std::uint32_t>(image.record_offsets[1]));
        put_le(h, 24, oldest + 1);
        put_le(h, 28, oldest);
        put_le(h, 36, 1u | (wrapped ? 2u : 0u));  // dirty
    } else {
        put_le(h, 16, static_cast<std::uint32_t>(layout.oldest_at));
        put_le(h, 20, static_cast<std::uint32_t>(at));
        put_le(h, 24, next);
        put_le(h, 28, oldest);
        put_le(h, 36, wrapped ? 2u : 0u);
    }
    put_le(h, 32, static_cast<std::uint32_t>(layout.file_size));
    put_le(h, 44, std::uint32_t{0x30});
    return image;
}

}  // namespace zivirozo::logs::testing
