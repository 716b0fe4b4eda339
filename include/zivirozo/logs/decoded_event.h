/// @file decoded_event.h
/// @brief One event of a log as a program sees it (Event), what the library
/// made of it (Decoded), and the decoding of an event that comes from
/// anywhere else (decode()).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ratio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zivirozo/logs/export.h"
#include "zivirozo/logs/run.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// The event log's unit of time: 100 nanoseconds, a FILETIME's tick.
using EventTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

/// A time of an event, UTC, at the log's full resolution: an .evtx FILETIME
/// from 1601-01-01 to 30828-09-14 is held as it is, never clamped; an .evt
/// time is whole seconds. A FILETIME past what 64 bits of ticks since 1970
/// hold (after the year 31000) is EventTime::max().
using EventTime = std::chrono::time_point<std::chrono::system_clock, EventTicks>;

/// What the library made of an adapter event.
struct Decoded {
    /// The family that decoded it: "Halvoren" or "Tessvik" (kFamilies).
    std::string family;
    /// The adapter the event names ("\Device\RaidPort0"); none when it names none.
    std::optional<std::string> adapter;
    /// The kind of event, what people group its events by (event_kind()), UTF-8.
    std::string kind;
    /// The event code: the high half of the event word (data bytes 52 to
    /// 55); none when the data section is too short to hold it.
    std::optional<std::uint16_t> code;
    /// The library's text in UTF-8 with "\n" line ends.
    std::string text;
    /// The library's text exactly as it writes it: Windows-1252, CRLF line ends.
    std::string library_text;
};

/// One event of a log: the record's fields, and what the library made of it.
/// A value, copied member by member: what the library made of it is held
/// beside the fields, and read through decoded() so that a program's loop
/// cannot change it by mistake.
struct Event {
    /// The input the event was read from, as it was named; a bundle's
    /// member is named in it ("logs.zip:System.evtx").
    std::string input;
    /// The member's path in the bundle the event came from ("System.evtx");
    /// empty for a plain log.
    std::string member;
    /// The record's identifier: 64-bit in an .evtx file, 32-bit in an .evt.
    std::uint64_t record_id = 0;
    /// When the event happened.
    EventTime time_created{};
    /// When the log wrote it.
    EventTime time_written{};
    /// The event source (provider), UTF-8.
    std::string source;
    /// The event ID with its qualifiers (severity, facility) in the high word.
    std::uint32_t event_id = 0;
    /// The record's level where the log holds one (.evtx, XML exports: 1
    /// critical, 2 error, 3 warning, 4 information, 5 verbose); 0 otherwise.
    std::uint8_t level = 0;
    /// The record's channel ("System") where the log names one (.evtx, XML
    /// exports); empty otherwise, and for a recovered record.
    std::string channel;
    /// The computer that logged it, UTF-8.
    std::string computer;
    /// The user's SID ("S-1-5-18"); empty when the event carries none.
    std::string user;
    /// The insertion strings, UTF-8.
    std::vector<std::string> strings;
    /// The data section.
    std::vector<std::uint8_t> data;
    /// Found by the recovery scan: in free space, or after damage.
    bool recovered = false;

    /// What the library made of the event; none for an event no family takes
    /// (handed on with RunOptions::all only).
    const std::optional<Decoded>& decoded() const noexcept { return decoded_; }
    /// The low word of event_id: 11 for an adapter's controller error.
    std::uint16_t code() const noexcept { return static_cast<std::uint16_t>(event_id & 0xFFFF); }
    /// The high word of event_id: severity, customer bit and facility.
    std::uint16_t qualifiers() const noexcept { return static_cast<std::uint16_t>(event_id >> 16); }

    /// Sets what decoded() gives.
    void set_decoded(std::optional<Decoded> decoded) { decoded_ = std::move(decoded); }

  private:
    std::optional<Decoded> decoded_;
};

/// An event's time from its whole seconds since 1970 and the 100-nanosecond
/// ticks past them (LogEvent's fields).
EventTime event_time(std::int64_t seconds, std::uint32_t ticks);

/// Decodes an event that comes from anywhere (a live subscription, another
/// program's reader): its source, event ID with qualifiers, insertion strings
/// (UTF-8) and data section, with `options`' aliases. Gives the same answer as
/// the event read from a log; none when the library does not take the event
/// (another source or event ID, data shorter than the driver's packet).
std::optional<Decoded> decode(std::string_view source, std::uint32_t event_id,
                              std::span<const std::string> strings,
                              std::span<const std::uint8_t> data, const RunOptions& options = {});

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
