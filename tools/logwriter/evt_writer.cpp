#include "evt_writer.h"

#include <stdexcept>

#include "logs/base/event_record_layout.h"
#include "logs/base/little_endian.h"
#include "logs/base/security_id.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {
namespace {

constexpr std::uint32_t kHeaderSize = 0x30;
constexpr std::uint32_t kEndOfFileSize = 0x28;
// The service grows and wraps a log in whole 64 KiB blocks.
constexpr std::uint64_t kBlock = 0x10000;

void append_utf16_text(Bytes& out, const std::string& utf8) {
    append_bytes(out, utf8_to_utf16le(utf8));
    append_le(out, std::uint16_t{0});
}

}  // namespace

Bytes evt_record(const LogEvent& event) {
    Bytes out;
    start_event_record(event, out);
    append_utf16_text(out, event.source);
    append_utf16_text(out, event.computer);
    // Unlike the ANSI records handed to hosts, the file keeps the SID right
    // after the computer name, unaligned.

    finish_event_record(out, event, security_id_bytes(event.user_sid), append_utf16_text);
    return out;
}

EvtWriter::EvtWriter(LogOutput& out) : out_(out), end_(kHeaderSize) {
    out_.append(Bytes(kHeaderSize, 0));
}

std::uint64_t EvtWriter::add(const LogEvent& event) {
    const Bytes record = evt_record(event);
    if (end_ + record.size() > UINT32_MAX - kBlock)
        throw std::length_error("an .evt file cannot exceed 4 GiB");
    // An .evt record number is 32-bit: an .evtx identifier past it keeps its low word.
    const auto number = static_cast<std::uint32_t>(event.record_number);
    if (oldest_record_ == 0) oldest_record_ = number;
    next_record_ = number + 1;
    const std::uint64_t at = end_;
    out_.append(record);
    end_ += record.size();
    return at;
}

void EvtWriter::finish() {
    const auto end_record = static_cast<std::uint32_t>(end_);
    Bytes eof(kEndOfFileSize, 0);
    put_le(eof, 0, kEndOfFileSize);
    put_le(eof, 4, 0x11111111u);
    put_le(eof, 8, 0x22222222u);
    put_le(eof, 12, 0x33333333u);
    put_le(eof, 16, 0x44444444u);
    put_le(eof, 20, kHeaderSize);  // the oldest record
    put_le(eof, 24, end_record);   // this record
    put_le(eof, 28, next_record_);
    put_le(eof, 32, oldest_record_);
    put_le(eof, 36, kEndOfFileSize);
    out_.append(eof);
    const std::uint64_t used = end_ + kEndOfFileSize;
    const std::uint64_t size = (used + kBlock - 1) / kBlock * kBlock;
    out_.append(Bytes(size - used, 0));

    Bytes header(kHeaderSize, 0);
    put_le(header, 0, kHeaderSize);
    put_le(header, 4, kRecordSignature);
    put_le(header, 8, 1u);  // format version 1.1
    put_le(header, 12, 1u);
    put_le(header, 16, kHeaderSize);  // StartOffset: the oldest record
    put_le(header, 20, end_record);   // EndOffset: the end-of-file record
    put_le(header, 24, next_record_);
    put_le(header, 28, oldest_record_);
    put_le(header, 32, static_cast<std::uint32_t>(size));  // MaxSize
    put_le(header, 36, 0u);                                // Flags: clean, not wrapped
    put_le(header, 40, 0u);                                // Retention: overwrite as needed
    put_le(header, 44, kHeaderSize);
    out_.write_header(header);
}

}  // namespace zivirozo::logs
