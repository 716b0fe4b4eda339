#include "evtx_writer.h"

#include <span>
#include <stdexcept>

#include "logs/base/crc32.h"
#include "logs/base/little_endian.h"

namespace zivirozo::logs {
namespace {

constexpr std::uint32_t kFileHeaderBlock = 4096;
constexpr std::uint32_t kFileHeaderSize = 128;
constexpr std::uint32_t kChunkSize = 65536;
constexpr std::uint32_t kChunkHeaderSize = 512;
constexpr std::uint32_t kRecordSignature = 0x00002A2A;  // "**\0\0"
// Index of the last chunk the header can count.
constexpr std::uint64_t kMaxChunks = 0xFFFF;

}  // namespace

EvtxWriter::EvtxWriter(LogOutput& out, std::string channel)
    : out_(out), channel_(std::move(channel)) {
    out_.append(Bytes(kFileHeaderBlock, 0));
}

void EvtxWriter::start_chunk() {
    chunk_.assign(kChunkSize, 0);
    dictionary_ = ChunkDictionary{};
    free_at_ = kChunkHeaderSize;
    last_record_at_ = 0;
    first_record_ = 0;
}

std::uint64_t EvtxWriter::add(const LogEvent& event) {
    if (chunk_.empty()) start_chunk();
    for (;;) {
        const auto string_table = dictionary_.string_table;
        record_.assign(24, 0);
        append_event_xml(event, channel_, free_at_ + 24, dictionary_, record_);
        pad_to(record_, 8);
        const auto size = static_cast<std::uint32_t>(record_.size() + 4);
        append_le(record_, size);
        put_le(record_, 0, kRecordSignature);
        put_le(record_, 4, size);
        put_le(record_, 8, std::uint64_t{event.record_number});
        put_le(record_, 16, filetime_from_unix(event.time_written, event.time_written_ticks));

        // libevtx passes over a record that ends at the very end of its chunk.
        if (free_at_ + record_.size() < kChunkSize) break;
        // A full chunk: its names and templates stay behind with it.
        dictionary_.string_table = string_table;
        if (free_at_ == kChunkHeaderSize)
            throw std::length_error("an event record does not fit in a chunk");
        write_chunk();
        start_chunk();
    }
    std::copy(record_.begin(), record_.end(), chunk_.begin() + free_at_);
    last_record_at_ = free_at_;
    free_at_ += static_cast<std::uint32_t>(record_.size());
    if (first_record_ == 0) first_record_ = event.record_number;
    last_record_ = event.record_number;
    next_record_ = last_record_ + 1;
    return kFileHeaderBlock + chunks_ * kChunkSize + last_record_at_;
}

void EvtxWriter::write_chunk() {
    if (chunks_ == kMaxChunks) throw std::length_error("an .evtx file holds at most 65535 chunks");
    const char signature[8] = {'E', 'l', 'f', 'C', 'h', 'n', 'k', '\0'};
    std::copy(std::begin(signature), std::end(signature), chunk_.begin());
    put_le(chunk_, 8, first_record_);  // record numbers and identifiers are the same
    put_le(chunk_, 16, last_record_);
    put_le(chunk_, 24, first_record_);
    put_le(chunk_, 32, last_record_);
    put_le(chunk_, 40, kFileHeaderSize);
    put_le(chunk_, 44, last_record_at_);
    put_le(chunk_, 48, free_at_);
    const std::span<const std::uint8_t> chunk(chunk_);
    put_le(chunk_, 52, crc32(chunk.subspan(kChunkHeaderSize, free_at_ - kChunkHeaderSize)));
    for (std::size_t i = 0; i < dictionary_.string_table.size(); ++i)
        put_le(chunk_, 128 + 4 * i, dictionary_.string_table[i]);
    put_le(chunk_, 124, crc32(chunk.subspan(128, kChunkHeaderSize - 128), crc32(chunk.first(120))));
    out_.append(chunk_);
    ++chunks_;
}

void EvtxWriter::finish() {
    if (!chunk_.empty() && free_at_ > kChunkHeaderSize) write_chunk();
    if (chunks_ == 0) {  // an empty log still has one chunk, with no records in it
        start_chunk();
        write_chunk();
    }
    Bytes header(kFileHeaderSize, 0);
    const char signature[8] = {'E', 'l', 'f', 'F', 'i', 'l', 'e', '\0'};
    std::copy(std::begin(signature), std::end(signature), header.begin());
    put_le(header, 8, std::uint64_t{0});  // first chunk
    put_le(header, 16, chunks_ - 1);      // last chunk
    put_le(header, 24, next_record_);
    put_le(header, 32, kFileHeaderSize);
    put_le(header, 36, std::uint16_t{1});  // format version 3.1
    put_le(header, 38, std::uint16_t{3});
    put_le(header, 40, static_cast<std::uint16_t>(kFileHeaderBlock));
    put_le(header, 42, static_cast<std::uint16_t>(chunks_));
    put_le(header, 120, std::uint32_t{0});  // clean, not full
    put_le(header, 124, crc32(std::span<const std::uint8_t>(header).first(120)));
    out_.write_header(header);
}

}  // namespace zivirozo::logs
