// The few values every handler works with, taken from the driver's error-log
// packet in the record's data section.
#pragma once

#include <cstdint>
#include <span>

namespace zivirozo {

struct EventFields {
    std::uint32_t unique_value = 0;  // packet bytes 16..19 (UniqueErrorValue)
    std::uint32_t event_word = 0;    // packet bytes 52..55 (DumpData word 3)
    std::uint8_t path_id = 0;        // packet byte 40 (DumpData word 0, lowest byte)
    std::uint8_t target_id = 0;      // packet byte 44 (DumpData word 1, lowest byte)
    std::uint8_t lun = 0;            // packet byte 48 (DumpData word 2, lowest byte)
    // The event data that lies inside the record: what the unknown-code dump shows.
    std::span<const std::uint8_t> data;

    constexpr std::uint16_t event_code() const {
        return static_cast<std::uint16_t>(event_word >> 16);
    }
    constexpr std::uint16_t event_parameter() const {
        return static_cast<std::uint16_t>(event_word & 0xFFFF);
    }
    constexpr std::uint8_t parameter_low_byte() const {
        return static_cast<std::uint8_t>(event_word & 0xFF);
    }
    constexpr std::uint8_t parameter_high_byte() const {
        return static_cast<std::uint8_t>((event_word >> 8) & 0xFF);
    }
    // Sorts codes into mailbox errors (0x4000), asynchronous events (0x8000) and driver events.
    constexpr std::uint16_t event_class() const {
        return static_cast<std::uint16_t>(event_code() & 0xF000);
    }
    constexpr std::uint16_t unique_low_half() const {
        return static_cast<std::uint16_t>(unique_value & 0xFFFF);
    }
    constexpr std::uint16_t unique_high_half() const {
        return static_cast<std::uint16_t>(unique_value >> 16);
    }
    // Byte 0 is the least significant.
    constexpr std::uint8_t unique_byte(unsigned index) const {
        return static_cast<std::uint8_t>((unique_value >> (8 * index)) & 0xFF);
    }
};

}  // namespace zivirozo
