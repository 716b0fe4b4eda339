// A read-only view of one ANSI event log record (EVENTLOGRECORD), bounded by
// the record's extent: no byte at or past it is ever read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/event_fields.h"
#include "common/record_layout.h"

namespace zivirozo {

class EventRecord {
  public:
    // The record's extent for a caller that knows how many bytes it may read:
    // its Length field, or `size` when that is smaller.
    static std::uint32_t extent_within(const std::uint8_t* bytes, std::size_t size);

    // A view of the record, or nothing when the extent cannot hold the fixed
    // part and a complete (NUL-terminated) source name.
    static std::optional<EventRecord> open(const std::uint8_t* bytes, std::uint32_t extent);

    std::uint32_t event_id() const { return le32(record_layout::kEventId); }
    std::string_view source_name() const { return source_name_; }

    // The single insertion string that names the adapter, when the record
    // carries exactly one; cut at the extent when its NUL lies beyond.
    std::optional<std::string_view> adapter_name() const;

    // Event data bytes beyond the extent read as zero; the data span is the
    // DataLength bytes at DataOffset that lie inside the extent.
    EventFields event_fields() const;

  private:
    EventRecord(const std::uint8_t* bytes, std::uint32_t extent, std::string_view source)
        : bytes_(bytes), extent_(extent), source_name_(source) {}

    std::uint8_t byte_at(std::uint64_t offset) const {
        return offset < extent_ ? bytes_[offset] : std::uint8_t{0};
    }
    std::uint16_t le16(std::uint64_t offset) const;
    std::uint32_t le32(std::uint64_t offset) const;

    const std::uint8_t* bytes_;
    std::uint32_t extent_;
    std::string_view source_name_;
};

}  // namespace zivirozo
