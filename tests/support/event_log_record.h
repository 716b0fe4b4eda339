// Builds ANSI event log records (EVENTLOGRECORD) as the event log service
// hands them to a host, with overrides for malformed ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zivirozo::testing {

using Bytes = std::vector<std::uint8_t>;

// The driver's error-log packet (IO_ERROR_LOG_PACKET): a 40-byte header, then
// DumpData words; the fields the decoders read are the ones named here.
struct ErrorLogPacket {
    std::uint32_t event_word = 0;    // DumpData word 3: event code << 16 | event parameter
    std::uint32_t unique_value = 0;  // UniqueErrorValue
    std::uint8_t path_id = 0;
    std::uint8_t target_id = 0;
    std::uint8_t lun = 0;
    std::uint32_t extra_dump_words = 0;  // DumpData words after word 3

    Bytes bytes() const;
};

struct EventLogRecord {
    std::uint32_t event_id = 0xC004000B;  // severity error, facility IO, code 11
    std::uint16_t event_type = 1;         // EVENTLOG_ERROR_TYPE
    std::uint32_t record_number = 1;
    std::uint32_t time_generated = 1700000000;
    std::string source = "Halvoren";
    std::string computer = "SERVER01";
    std::vector<std::string> strings = {"\\Device\\RaidPort0"};
    Bytes data;

    // Overrides of what the builder would lay out.
    std::optional<std::uint16_t> num_strings;
    std::optional<std::uint32_t> string_offset;
    std::optional<std::uint32_t> data_offset;
    std::optional<std::uint32_t> data_length;
    std::optional<std::uint32_t> length;
    std::uint32_t data_misalignment = 0;  // bytes of padding before the data section

    Bytes bytes() const;
};

// Reads a 32-bit little-endian field of a built record, such as DataOffset (52).
std::uint32_t field32(const Bytes& record, std::size_t offset);

// A well-formed record of `source` carrying `packet`, with one adapter string.
Bytes adapter_event(const std::string& source, const ErrorLogPacket& packet);

// A well-formed record with the event word and unique value and no adapter string.
Bytes bare_event(const std::string& source, std::uint32_t event_word,
                 std::uint32_t unique_value = 0);

}  // namespace zivirozo::testing
