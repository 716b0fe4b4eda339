/*
 * Lays out loose event fields as one event log record in the caller's buffer, so that they can be
 * decoded like a record from the log. The variable parts are appended in order behind a zeroed
 * fixed part, and their offsets are noted on the way. The fixed fields are filled in last, once
 * the offsets and total length are known. Any append that does not fit makes the result 0.
 */
#include "entry/fields_record.h"

#include <cstring>

#include "common/record_layout.h"

namespace zivirozo {
namespace {

// Appends bytes to a fixed buffer, failing once instead of writing past it.
class RecordBytes {
  public:
    explicit RecordBytes(std::span<std::uint8_t> out) : out_(out) {}

    bool append(const void* bytes, std::size_t count) {
        // used_ never exceeds the size, so the subtraction cannot wrap, whereas used_ + count
        // could.
        if (count > out_.size() - used_) return false;
        // The data pointer may be null when the count is 0, and memcpy must not be given null even
        // then.
        if (count > 0) std::memcpy(out_.data() + used_, bytes, count);
        used_ += count;
        return true;
    }
    bool append_zeros(std::size_t count) {
        if (count > out_.size() - used_) return false;
        std::memset(out_.data() + used_, 0, count);
        used_ += count;
        return true;
    }
    bool append_text(const char* text) { return append(text, std::strlen(text) + 1); }
    // The outer modulo keeps an aligned position unpadded: 65 used bytes get 3 zeros, 68 get none.
    bool pad_to_dword() { return append_zeros((4 - used_ % 4) % 4); }
    // Overwrites bytes already appended, lowest byte first, without moving used_ or checking
    // bounds.
    void put_u32(std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            out_[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    void put_u16(std::size_t at, std::uint16_t value) {
        out_[at] = static_cast<std::uint8_t>(value);
        out_[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    std::size_t used() const { return used_; }

  private:
    std::span<std::uint8_t> out_;
    std::size_t used_ = 0;
};

// A driver's controller error is logged as an error.
constexpr std::uint16_t kErrorType = 0x0001;

}  // namespace

std::size_t lay_out_event_record(const EventFieldsIn& fields, std::span<std::uint8_t> out) {
    namespace layout = record_layout;
    // The count field has 16 bits: 0x10000 strings would be stored as 0.
    if (fields.string_count > 0xFFFF || out.size() > UINT32_MAX) return 0;
    RecordBytes record(out);
    // The empty text is the computer name that follows the source name. For "Tessvik" that makes
    // 56 + 8 + 1 = 65 bytes, padded to 68, where the strings start.
    if (!record.append_zeros(layout::kFixedPart) || !record.append_text(fields.source) ||
        !record.append_text("") || !record.pad_to_dword())
        return 0;
    const std::size_t strings_at = record.used();
    for (std::size_t i = 0; i < fields.string_count; ++i)
        if (!record.append_text(fields.strings[i])) return 0;
    const std::size_t data_at = record.used();
    if (!record.append(fields.data, fields.data_size) || !record.pad_to_dword()) return 0;
    // The record ends with a second copy of its length, counted in the length itself.
    const std::size_t length = record.used() + 4;
    if (!record.append_zeros(4)) return 0;
    // Every offset is below `length`, which fits the buffer and so 32 bits.
    const auto length32 = static_cast<std::uint32_t>(length);
    record.put_u32(length - 4, length32);
    record.put_u32(layout::kLength, length32);
    record.put_u32(layout::kSignature, layout::kSignatureValue);
    record.put_u32(layout::kEventId, fields.event_id);
    record.put_u16(layout::kEventType, kErrorType);
    record.put_u16(layout::kStringCount, static_cast<std::uint16_t>(fields.string_count));
    record.put_u32(layout::kStringOffset, static_cast<std::uint32_t>(strings_at));
    record.put_u32(layout::kSidOffset, static_cast<std::uint32_t>(strings_at));
    record.put_u32(layout::kDataLength, static_cast<std::uint32_t>(fields.data_size));
    record.put_u32(layout::kDataOffset, static_cast<std::uint32_t>(data_at));
    return length;
}

}  // namespace zivirozo
