// The fields of an event and of a summary row, one table for every front:
// the JSON renderer writes their members in the tables' order, the Python
// package's DataFrames (pandas and Dask alike) have them as columns, and the
// page's batches name them so. A new field is a row here and its value below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zivirozo/logs/export.h"
#include "zivirozo/logs/render.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// What a field holds, and so how each front shows it.
enum class FieldType : std::uint8_t {
    kText,     ///< UTF-8
    kInteger,  ///< unsigned, up to 64 bits
    kBoolean,
    kTime,      ///< seconds since 1970 UTC; in JSON "2024-03-01T08:09:13Z"
    kTextList,  ///< UTF-8 texts (the insertion strings)
    kBytes,     ///< in JSON two lower-case hex digits a byte
};

/// Which events have the field at all (JSON leaves the member out otherwise).
enum class FieldPresence : std::uint8_t {
    kAlways,
    kDecoded,  ///< the library decoded the record
    kTaken,    ///< decoded, or an alias made its source one of the library's
    kAliased,  ///< an alias decoded its source
};

/// When an event that has the field may hold none (JSON null, a frame's NA).
enum class FieldNulls : std::uint8_t {
    kNever,
    kGivenByHand,  ///< only an event given by hand, which has no file, record or time
    kSometimes,
};

/// The fields of an event, in the byte order of their names.
enum class EventField : std::uint8_t {
    kAdapter,
    kComputer,
    kData,
    kDecoded,
    kDecodedAs,
    kEventCode,
    kEventCodeHex,
    kEventId,
    kEventParameter,
    kFamily,
    kFile,
    kKind,
    kRecord,
    kRecovered,
    kSource,
    kStrings,
    kText,
    kTime,
    kTimeWritten,
};

/// One field of an event: its name and what it holds.
struct EventFieldRow {
    EventField field;        ///< which field
    std::string_view name;   ///< its JSON member's and column's name
    FieldType type;          ///< what it holds
    FieldPresence presence;  ///< which events have it
    FieldNulls nulls;        ///< when an event that has it may hold none
    /// A log holds few distinct values of it: a DataFrame keeps it as a category.
    bool few_values;
};

/// Row i is field i, so that a field's row is kEventFields[field].
inline constexpr EventFieldRow kEventFields[] = {
    {EventField::kAdapter, "adapter", FieldType::kText, FieldPresence::kDecoded,
     FieldNulls::kSometimes, true},
    {EventField::kComputer, "computer", FieldType::kText, FieldPresence::kAlways,
     FieldNulls::kNever, true},
    {EventField::kData, "data", FieldType::kBytes, FieldPresence::kAlways, FieldNulls::kNever,
     false},
    {EventField::kDecoded, "decoded", FieldType::kBoolean, FieldPresence::kAlways,
     FieldNulls::kNever, false},
    {EventField::kDecodedAs, "decoded_as", FieldType::kText, FieldPresence::kAliased,
     FieldNulls::kNever, true},
    // The halves of the event word at data bytes 52 to 55: none when the data is shorter.
    {EventField::kEventCode, "event_code", FieldType::kInteger, FieldPresence::kTaken,
     FieldNulls::kSometimes, false},
    {EventField::kEventCodeHex, "event_code_hex", FieldType::kText, FieldPresence::kTaken,
     FieldNulls::kSometimes, true},
    {EventField::kEventId, "event_id", FieldType::kInteger, FieldPresence::kAlways,
     FieldNulls::kNever, false},
    {EventField::kEventParameter, "event_parameter", FieldType::kInteger, FieldPresence::kTaken,
     FieldNulls::kSometimes, false},
    {EventField::kFamily, "family", FieldType::kText, FieldPresence::kDecoded, FieldNulls::kNever,
     true},
    {EventField::kFile, "file", FieldType::kText, FieldPresence::kAlways, FieldNulls::kGivenByHand,
     true},
    {EventField::kKind, "kind", FieldType::kText, FieldPresence::kDecoded, FieldNulls::kNever,
     true},
    {EventField::kRecord, "record", FieldType::kInteger, FieldPresence::kAlways,
     FieldNulls::kGivenByHand, false},
    {EventField::kRecovered, "recovered", FieldType::kBoolean, FieldPresence::kAlways,
     FieldNulls::kNever, false},
    {EventField::kSource, "source", FieldType::kText, FieldPresence::kAlways, FieldNulls::kNever,
     true},
    {EventField::kStrings, "strings", FieldType::kTextList, FieldPresence::kAlways,
     FieldNulls::kNever, false},
    {EventField::kText, "text", FieldType::kText, FieldPresence::kDecoded, FieldNulls::kNever,
     false},
    {EventField::kTime, "time", FieldType::kTime, FieldPresence::kAlways, FieldNulls::kGivenByHand,
     false},
    {EventField::kTimeWritten, "time_written", FieldType::kTime, FieldPresence::kAlways,
     FieldNulls::kGivenByHand, false},
};
inline constexpr std::size_t kEventFieldCount = std::size(kEventFields);

/// The row of `field`.
constexpr const EventFieldRow& field_row(EventField field) {
    return kEventFields[static_cast<std::size_t>(field)];
}

/// The fields of a summary row, in the byte order of their names.
enum class SummaryField : std::uint8_t {
    kAdapter,
    kComputer,
    kCount,
    kEvent,  ///< the kind of event (an event's "kind")
    kFamily,
    kFirstSeen,
    kLastSeen,
    kScope,      ///< "input" or "all": whose overview
    kSummaryOf,  ///< the input, or "(all inputs)"
};

/// One field of a summary row.
struct SummaryFieldRow {
    SummaryField field;     ///< which field
    std::string_view name;  ///< its JSON member's and column's name
    FieldType type;         ///< what it holds
    FieldNulls nulls;       ///< when a row may hold none
};

/// Row i is field i.
inline constexpr SummaryFieldRow kSummaryFields[] = {
    {SummaryField::kAdapter, "adapter", FieldType::kText, FieldNulls::kSometimes},
    {SummaryField::kComputer, "computer", FieldType::kText, FieldNulls::kNever},
    {SummaryField::kCount, "count", FieldType::kInteger, FieldNulls::kNever},
    {SummaryField::kEvent, "event", FieldType::kText, FieldNulls::kNever},
    {SummaryField::kFamily, "family", FieldType::kText, FieldNulls::kNever},
    {SummaryField::kFirstSeen, "first_seen", FieldType::kTime, FieldNulls::kNever},
    {SummaryField::kLastSeen, "last_seen", FieldType::kTime, FieldNulls::kNever},
    {SummaryField::kScope, "scope", FieldType::kText, FieldNulls::kNever},
    {SummaryField::kSummaryOf, "summary_of", FieldType::kText, FieldNulls::kNever},
};

/// The row of `field`.
constexpr const SummaryFieldRow& field_row(SummaryField field) {
    return kSummaryFields[static_cast<std::size_t>(field)];
}

/// One field's value, in the member its row's type names.
struct FieldValue {
    std::string_view text = {};                ///< kText
    std::uint64_t number = 0;                  ///< kInteger
    std::int64_t seconds = 0;                  ///< kTime
    bool flag = false;                         ///< kBoolean
    std::span<const std::string> texts = {};   ///< kTextList
    std::span<const std::uint8_t> bytes = {};  ///< kBytes
};

/// One record's values of the fields that are not the event's own members
/// (those are read from `record->event`): views into the record, the
/// library's text and the buffers of the EventValueReader that made them.
struct EventValues {
    const RecordView* record = nullptr;  ///< the record the values are of
    bool decoded = false;                ///< the library decoded it
    bool taken = false;        ///< decoded, or an alias made its source one of the library's
    bool has_word = false;     ///< the data holds the event word
    std::uint32_t word = 0;    ///< the event word, when the data holds one
    bool has_adapter = false;  ///< the event names an adapter
    std::string_view adapter;  ///< the adapter the event names, UTF-8
    std::string_view family;   ///< empty unless decoded
    std::string_view kind;     ///< UTF-8; empty unless decoded
    std::string_view text;     ///< UTF-8, line ends as asked; empty unless decoded
    char code_hex[4] = {};     ///< the event code as the text shows it: "4005"

    /// Whether the event has `row`'s field at all.
    bool has(const EventFieldRow& row) const {
        return row.presence == FieldPresence::kAlways ||
               (row.presence == FieldPresence::kDecoded && decoded) ||
               (row.presence == FieldPresence::kTaken && taken) ||
               (row.presence == FieldPresence::kAliased && !record->decoded_as.empty());
    }
    /// Whether the event holds no value of a field it has (null): those given
    /// by hand have no file, record or time; the adapter and the event word's
    /// halves may be missing.
    bool is_null(const EventFieldRow& row) const {
        if (row.nulls == FieldNulls::kNever) return false;
        if (row.nulls == FieldNulls::kGivenByHand) return record->file.empty();
        return row.field == EventField::kAdapter ? !has_adapter : !has_word;
    }
};

/// How each field is taken from a record's values, row i for field i, in the
/// member of FieldValue its type names: what every front writes (the JSON
/// renderer, the Python package's columns and dicts). Called only where the
/// record has the field and holds a value of it.
using FieldValueOf = FieldValue (*)(const EventValues& values);
inline constexpr FieldValueOf kEventFieldValues[] = {
    [](const EventValues& v) { return FieldValue{.text = v.adapter}; },
    [](const EventValues& v) { return FieldValue{.text = v.record->event.computer}; },
    [](const EventValues& v) { return FieldValue{.bytes = v.record->event.data}; },
    [](const EventValues& v) { return FieldValue{.flag = v.decoded}; },
    [](const EventValues& v) { return FieldValue{.text = v.record->decoded_as}; },
    [](const EventValues& v) { return FieldValue{.number = v.word >> 16}; },
    [](const EventValues& v) {
        return FieldValue{.text = std::string_view(v.code_hex, sizeof v.code_hex)};
    },
    [](const EventValues& v) { return FieldValue{.number = v.record->event.event_id}; },
    [](const EventValues& v) { return FieldValue{.number = v.word & 0xFFFF}; },
    [](const EventValues& v) { return FieldValue{.text = v.family}; },
    [](const EventValues& v) { return FieldValue{.text = v.record->file}; },
    [](const EventValues& v) { return FieldValue{.text = v.kind}; },
    [](const EventValues& v) { return FieldValue{.number = v.record->event.record_number}; },
    [](const EventValues& v) { return FieldValue{.flag = v.record->recovered}; },
    [](const EventValues& v) { return FieldValue{.text = v.record->event.source}; },
    [](const EventValues& v) { return FieldValue{.texts = v.record->event.strings}; },
    [](const EventValues& v) { return FieldValue{.text = v.text}; },
    [](const EventValues& v) { return FieldValue{.seconds = v.record->event.time_generated}; },
    [](const EventValues& v) { return FieldValue{.seconds = v.record->event.time_written}; },
};
static_assert(std::size(kEventFieldValues) == kEventFieldCount);

/// `row`'s field of the record, as kEventFieldValues takes it.
inline FieldValue field_value(const EventFieldRow& row, const EventValues& values) {
    return kEventFieldValues[static_cast<std::size_t>(row.field)](values);
}

/// Works out EventValues record after record, into buffers it keeps out of
/// sight; a reader moves, and is not copied.
class EventValueReader {
  public:
    /// A reader with empty buffers.
    EventValueReader();
    ~EventValueReader();
    /// Readers move; the one moved from may only be assigned or destroyed.
    EventValueReader(EventValueReader&&) noexcept;
    /// As the move above.
    EventValueReader& operator=(EventValueReader&&) noexcept;

    /// The values of `record`, valid until the next call. `text`: the
    /// library's text (Windows-1252, CRLF), empty unless `decoded`. `crlf`:
    /// the text keeps its CRLF line ends; otherwise it has the platform's.
    const EventValues& read(const RecordView& record, bool decoded, std::string_view text,
                            bool crlf);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
