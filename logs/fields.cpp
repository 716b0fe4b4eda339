#include "zivirozo/logs/fields.h"

#include "line_ends.h"
#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {

namespace {

constexpr bool rows_in_field_order() {
    for (std::size_t i = 0; i < kEventFieldCount; ++i)
        if (static_cast<std::size_t>(kEventFields[i].field) != i) return false;
    for (std::size_t i = 0; i < std::size(kSummaryFields); ++i)
        if (static_cast<std::size_t>(kSummaryFields[i].field) != i) return false;
    return true;
}
static_assert(rows_in_field_order(), "field_row() takes row i for field i");

constexpr bool names_in_byte_order() {
    for (std::size_t i = 1; i < kEventFieldCount; ++i)
        if (!(kEventFields[i - 1].name < kEventFields[i].name)) return false;
    for (std::size_t i = 1; i < std::size(kSummaryFields); ++i)
        if (!(kSummaryFields[i - 1].name < kSummaryFields[i].name)) return false;
    return true;
}
// The JSON Lines always had their members in this order: scripts and stored
// output rely on it.
static_assert(names_in_byte_order(), "the members are written in the byte order of their names");

}  // namespace

struct EventValueReader::Impl {
    EventValues values;
    std::string adapter, kind, text, scratch;
};

EventValueReader::EventValueReader() : impl_(std::make_unique<Impl>()) {}
EventValueReader::~EventValueReader() = default;
EventValueReader::EventValueReader(EventValueReader&&) noexcept = default;
EventValueReader& EventValueReader::operator=(EventValueReader&&) noexcept = default;

const EventValues& EventValueReader::read(const RecordView& record, bool decoded,
                                          std::string_view text, bool crlf) {
    EventValues& values = impl_->values;
    std::string& adapter = impl_->adapter;
    std::string& kind = impl_->kind;
    std::string& utf8_text = impl_->text;
    std::string& scratch = impl_->scratch;
    values.record = &record;
    values.decoded = decoded;
    values.taken = decoded || !record.decoded_as.empty();
    const std::optional<std::uint32_t> word =
        values.taken ? event_word(record.event) : std::optional<std::uint32_t>();
    values.has_word = word.has_value();
    values.word = word.value_or(0);
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 4; ++i) values.code_hex[i] = kDigits[values.word >> (28 - 4 * i) & 0xF];
    values.has_adapter = false;
    values.adapter = {};
    values.family = {};
    values.kind = {};
    values.text = {};
    if (!decoded) return values;
    // What the summary files the event under, for scripts that select by it.
    values.family = !record.family.empty()       ? record.family
                    : !record.decoded_as.empty() ? record.decoded_as
                                                 : family_named(record.event.source);
    // The run names the adapter when it files events by it; otherwise it is
    // named here.
    if (record.adapter != nullptr) {
        values.has_adapter = record.adapter->has_value();
        if (values.has_adapter) values.adapter = **record.adapter;
    } else {
        adapter.clear();
        values.has_adapter = append_adapter_name(record.event, adapter, scratch);
        values.adapter = adapter;
    }
    scratch.clear();
    append_event_kind(text, word, scratch);
    kind.clear();
    append_cp1252_as_utf8(scratch, kind);
    values.kind = kind;
    utf8_text.clear();
    if (crlf)
        append_cp1252_as_utf8(text, utf8_text);
    else
        append_utf8_with_line_ends(text, utf8_text);
    values.text = utf8_text;
    return values;
}

}  // namespace zivirozo::logs
