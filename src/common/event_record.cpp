#include "common/event_record.h"

#include <algorithm>
#include <span>

namespace zivirozo {
namespace {

// IO_ERROR_LOG_PACKET offsets of the values the handlers use.
constexpr std::uint64_t kUniqueValue = 16;
constexpr std::uint64_t kPathId = 40;
constexpr std::uint64_t kTargetId = 44;
constexpr std::uint64_t kLun = 48;
constexpr std::uint64_t kEventWord = 52;

}  // namespace

std::uint32_t EventRecord::extent_within(const std::uint8_t* bytes, std::size_t size) {
    if (size < 4) return 0;
    const std::uint32_t length =
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return static_cast<std::uint32_t>(std::min<std::size_t>(length, size));
}

std::optional<EventRecord> EventRecord::open(const std::uint8_t* bytes, std::uint32_t extent) {
    if (extent < record_layout::kFixedPart) return std::nullopt;
    const auto* name = reinterpret_cast<const char*>(bytes + record_layout::kFixedPart);
    const std::size_t room = extent - record_layout::kFixedPart;
    const std::size_t name_length = std::string_view(name, room).find('\0');
    if (name_length == std::string_view::npos) return std::nullopt;
    return EventRecord(bytes, extent, std::string_view(name, name_length));
}

std::uint16_t EventRecord::le16(std::uint64_t offset) const {
    return static_cast<std::uint16_t>(byte_at(offset) | byte_at(offset + 1) << 8);
}

std::uint32_t EventRecord::le32(std::uint64_t offset) const {
    // Most fields lie wholly inside the record: no byte then needs its own bounds check.
    if (offset + 4 <= extent_) {
        const std::uint8_t* field = bytes_ + offset;
        return static_cast<std::uint32_t>(field[0]) | static_cast<std::uint32_t>(field[1]) << 8 |
               static_cast<std::uint32_t>(field[2]) << 16 |
               static_cast<std::uint32_t>(field[3]) << 24;
    }
    return static_cast<std::uint32_t>(le16(offset)) | static_cast<std::uint32_t>(le16(offset + 2))
                                                          << 16;
}

std::optional<std::string_view> EventRecord::adapter_name() const {
    if (le16(record_layout::kStringCount) != 1) return std::nullopt;
    const std::uint32_t offset = le32(record_layout::kStringOffset);
    if (offset == 0) return std::nullopt;
    if (offset >= extent_) return std::string_view();
    const auto* text = reinterpret_cast<const char*>(bytes_ + offset);
    const std::size_t room = extent_ - offset;
    const std::string_view rest(text, room);
    return rest.substr(0, rest.find('\0'));
}

EventFields EventRecord::event_fields() const {
    const std::uint64_t data_offset = le32(record_layout::kDataOffset);
    const std::uint64_t data_length = le32(record_layout::kDataLength);
    EventFields fields;
    fields.unique_value = le32(data_offset + kUniqueValue);
    fields.event_word = le32(data_offset + kEventWord);
    fields.path_id = byte_at(data_offset + kPathId);
    fields.target_id = byte_at(data_offset + kTargetId);
    fields.lun = byte_at(data_offset + kLun);
    if (data_offset < extent_)
        fields.data = std::span<const std::uint8_t>(
            bytes_ + data_offset,
            static_cast<std::size_t>(std::min(data_length, extent_ - data_offset)));
    return fields;
}

}  // namespace zivirozo
