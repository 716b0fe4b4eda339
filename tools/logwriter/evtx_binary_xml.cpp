#include "evtx_binary_xml.h"

#include <stdexcept>
#include <string>

#include "logs/base/binary_xml_codes.h"
#include "logs/base/little_endian.h"
#include "logs/base/security_id.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {
namespace {

namespace token = binary_xml::token;

namespace value_type = binary_xml::value_type;

// The template's substitution values, in order; the insertion strings follow
// kFirstString, and the binary data follows the last of them.
enum Substitution : std::uint16_t {
    kProviderName,
    kQualifiers,
    kEventId,
    kLevel,
    kTask,
    kKeywords,
    kTimeCreated,
    kEventRecordId,
    kChannel,
    kComputer,
    kUserId,
    kFirstString,
};

constexpr std::string_view kEventNamespace =
    "http://schemas.microsoft.com/win/2004/08/events/event";
// Keywords of events logged through the classic event log API.
constexpr std::uint64_t kClassicKeyword = 0x0080000000000000;
constexpr std::uint64_t kAuditFailureKeyword = 0x0010000000000000;
constexpr std::uint64_t kAuditSuccessKeyword = 0x0020000000000000;

// The hash that names carry: each UTF-16 unit folded in with factor 65599.
std::uint16_t name_hash(std::string_view name) {
    std::uint32_t hash = 0;
    for (const char c : name) hash = hash * 65599 + static_cast<unsigned char>(c);
    return static_cast<std::uint16_t>(hash);
}

}  // namespace

std::uint8_t level_of(std::uint16_t type) {
    switch (type) {
        case event_type::kError:
            return 2;
        case event_type::kWarning:
            return 3;
        case event_type::kAuditSuccess:
        case event_type::kAuditFailure:
            return 0;
        default:
            return 4;
    }
}

std::uint64_t keywords_of(std::uint16_t type) {
    if (type == event_type::kAuditSuccess) return kClassicKeyword | kAuditSuccessKeyword;
    if (type == event_type::kAuditFailure) return kClassicKeyword | kAuditFailureKeyword;
    return kClassicKeyword;
}

namespace {

template <typename T>
std::string le_bytes(T value) {
    std::string out(sizeof(T), '\0');
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i));
    return out;
}

class Encoder {
  public:
    Encoder(std::uint32_t base, ChunkDictionary& dictionary, Bytes& out)
        : base_(base), start_(out.size()), dictionary_(dictionary), out_(out) {}

    std::uint32_t offset() const {
        return base_ + static_cast<std::uint32_t>(out_.size() - start_);
    }

    void byte(std::uint8_t value) { out_.push_back(value); }

    // A name is written in full the first time the chunk uses it; later uses
    // refer to that copy.
    void name(std::string_view text) {
        for (const auto& [known, at] : dictionary_.names) {
            if (known == text) {
                append_le(out_, at);
                return;
            }
        }
        const std::uint32_t at = offset() + 4;
        append_le(out_, at);
        const std::uint16_t hash = name_hash(text);
        std::uint32_t& bucket = dictionary_.string_table[hash % 64];
        append_le(out_, bucket);
        append_le(out_, hash);
        append_le(out_, static_cast<std::uint16_t>(text.size()));
        append_bytes(out_, utf8_to_utf16le(text));
        append_le(out_, std::uint16_t{0});
        bucket = at;
        dictionary_.names.emplace_back(text, at);
    }

    // Returns where the element's size goes, for end_element.
    std::size_t start_element(std::string_view element, bool has_attributes) {
        byte(has_attributes ? token::kOpenStartElement | token::kMoreFollows
                            : token::kOpenStartElement);
        append_le(out_, std::uint16_t{0xFFFF});  // no dependency
        const std::size_t size_at = placeholder();
        name(element);
        return size_at;
    }

    std::size_t start_attributes() { return placeholder(); }
    void end_attributes(std::size_t size_at) { fill_size(size_at); }

    void attribute(std::string_view attribute_name, bool last) {
        byte(last ? token::kAttribute : token::kAttribute | token::kMoreFollows);
        name(attribute_name);
    }

    void text(std::string_view value) {
        byte(token::kValue);
        byte(value_type::kString);
        append_le(out_, static_cast<std::uint16_t>(value.size()));
        append_bytes(out_, utf8_to_utf16le(value));
    }

    void substitution(std::uint16_t id, std::uint8_t type, bool optional = false) {
        byte(optional ? token::kOptionalSubstitution : token::kNormalSubstitution);
        append_le(out_, id);
        byte(type);
    }

    void close_start() { byte(token::kCloseStartElement); }

    void end_element(std::size_t size_at) {
        byte(token::kEndElement);
        fill_size(size_at);
    }

    void end_empty_element(std::size_t size_at) {
        byte(token::kCloseEmptyElement);
        fill_size(size_at);
    }

    // <name>%id</name>
    void leaf(std::string_view element, std::uint16_t id, std::uint8_t type,
              bool optional = false) {
        const std::size_t at = start_element(element, false);
        close_start();
        substitution(id, type, optional);
        end_element(at);
    }

    // <name attribute="%id"/>
    void empty_with_attribute(std::string_view element, std::string_view attribute_name,
                              std::uint16_t id, std::uint8_t type, bool optional = false) {
        const std::size_t at = start_element(element, true);
        const std::size_t list = start_attributes();
        attribute(attribute_name, true);
        substitution(id, type, optional);
        end_attributes(list);
        end_empty_element(at);
    }

    std::size_t placeholder() {
        const std::size_t at = out_.size();
        append_le(out_, std::uint32_t{0});
        return at;
    }

    // The size counts everything after the size field itself.
    void fill_size(std::size_t size_at) {
        put_le(out_, size_at, static_cast<std::uint32_t>(out_.size() - size_at - 4));
    }

    void raw(std::string_view bytes) { append_bytes(out_, bytes); }

  private:
    std::uint32_t base_;
    std::size_t start_;
    ChunkDictionary& dictionary_;
    Bytes& out_;
};

void fragment_header(Encoder& x) {
    x.byte(token::kFragmentHeader);
    x.byte(1);  // version 1.1
    x.byte(1);
    x.byte(0);
}

// The classic event layout with `strings` <Data> elements.
void event_template(Encoder& x, std::size_t strings) {
    fragment_header(x);
    const std::size_t event = x.start_element("Event", true);
    const std::size_t list = x.start_attributes();
    x.attribute("xmlns", true);
    x.text(kEventNamespace);
    x.end_attributes(list);
    x.close_start();

    const std::size_t system = x.start_element("System", false);
    x.close_start();
    x.empty_with_attribute("Provider", "Name", kProviderName, value_type::kString);
    const std::size_t event_id = x.start_element("EventID", true);
    const std::size_t qualifiers = x.start_attributes();
    x.attribute("Qualifiers", true);
    x.substitution(kQualifiers, value_type::kUInt16);
    x.end_attributes(qualifiers);
    x.close_start();
    x.substitution(kEventId, value_type::kUInt16);
    x.end_element(event_id);
    x.leaf("Level", kLevel, value_type::kUInt8);
    x.leaf("Task", kTask, value_type::kUInt16);
    x.leaf("Keywords", kKeywords, value_type::kHexInt64);
    x.empty_with_attribute("TimeCreated", "SystemTime", kTimeCreated, value_type::kFileTime);
    x.leaf("EventRecordID", kEventRecordId, value_type::kUInt64);
    x.leaf("Channel", kChannel, value_type::kString);
    x.leaf("Computer", kComputer, value_type::kString);
    x.empty_with_attribute("Security", "UserID", kUserId, value_type::kSid, true);
    x.end_element(system);

    const std::size_t event_data = x.start_element("EventData", false);
    x.close_start();
    for (std::size_t i = 0; i < strings; ++i)
        x.leaf("Data", static_cast<std::uint16_t>(kFirstString + i), value_type::kString);
    x.leaf("Binary", static_cast<std::uint16_t>(kFirstString + strings), value_type::kBinary, true);
    x.end_element(event_data);
    x.end_element(event);
    x.byte(token::kEndOfFile);
}

// Each template's GUID; its first four bytes are the template's identifier.
std::string template_guid(std::size_t strings) {
    return le_bytes(0x5A1D0000u | static_cast<std::uint32_t>(strings)) +
           le_bytes(std::uint16_t{0x4E37}) + le_bytes(std::uint16_t{0x11EE}) +
           std::string("\x8B\x41\x00\x15\x5D\x7A\x20\x06", 8);
}

void template_instance(Encoder& x, std::size_t strings, ChunkDictionary& dictionary) {
    const std::string guid = template_guid(strings);
    x.byte(token::kTemplateInstance);
    x.byte(1);
    x.raw(std::string_view(guid).substr(0, 4));
    for (const auto& [count, at] : dictionary.templates) {
        if (count == strings) {
            x.raw(le_bytes(at));
            return;
        }
    }
    // The definition follows here, the first time the chunk uses it.
    const std::uint32_t definition = x.offset() + 4;
    x.raw(le_bytes(definition));
    x.raw(le_bytes(std::uint32_t{0}));  // no next definition
    x.raw(guid);
    const std::size_t size_at = x.placeholder();
    event_template(x, strings);
    x.fill_size(size_at);
    dictionary.templates.emplace_back(strings, definition);
}

struct Value {
    std::uint8_t type;
    std::string bytes;
};

std::vector<Value> substitution_values(const LogEvent& event, std::string_view channel) {
    std::vector<Value> values = {
        {value_type::kString, utf8_to_utf16le(event.source)},
        {value_type::kUInt16, le_bytes(static_cast<std::uint16_t>(event.event_id >> 16))},
        {value_type::kUInt16, le_bytes(static_cast<std::uint16_t>(event.event_id))},
        {value_type::kUInt8, le_bytes(level_of(event.event_type))},
        {value_type::kUInt16, le_bytes(event.event_category)},
        {value_type::kHexInt64, le_bytes(keywords_of(event.event_type))},
        {value_type::kFileTime,
         le_bytes(filetime_from_unix(event.time_generated, event.time_generated_ticks))},
        {value_type::kUInt64, le_bytes(std::uint64_t{event.record_number})},
        {value_type::kString, utf8_to_utf16le(channel)},
        {value_type::kString, utf8_to_utf16le(event.computer)},
    };
    const auto sid = security_id_bytes(event.user_sid);
    values.push_back(sid ? Value{value_type::kSid, std::string(sid->begin(), sid->end())}
                         : Value{value_type::kNull, {}});
    for (const std::string& text : event.strings)
        values.push_back({value_type::kString, utf8_to_utf16le(text)});
    values.push_back(event.data.empty() ? Value{value_type::kNull, {}}
                                        : Value{value_type::kBinary,
                                                std::string(event.data.begin(), event.data.end())});
    return values;
}

}  // namespace

std::uint64_t filetime_from_unix(std::int64_t seconds, std::uint32_t ticks) {
    // From 1601-01-01, the FILETIME epoch, on; earlier times as the epoch.
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
    const std::int64_t since_1601 = seconds + kSecondsFrom1601To1970;
    return since_1601 < 0 ? 0 : static_cast<std::uint64_t>(since_1601) * 10000000 + ticks;
}

void append_event_xml(const LogEvent& event, std::string_view channel, std::uint32_t base,
                      ChunkDictionary& dictionary, Bytes& out) {
    Encoder x(base, dictionary, out);
    fragment_header(x);
    template_instance(x, event.strings.size(), dictionary);
    const std::vector<Value> values = substitution_values(event, channel);
    x.raw(le_bytes(static_cast<std::uint32_t>(values.size())));
    for (const Value& value : values) {
        if (value.bytes.size() > UINT16_MAX)
            throw std::length_error("an .evtx value cannot exceed 65535 bytes");
        x.raw(le_bytes(static_cast<std::uint16_t>(value.bytes.size())));
        x.byte(value.type);
        x.byte(0);
    }
    for (const Value& value : values) x.raw(value.bytes);
    x.byte(token::kEndOfFile);
}

}  // namespace zivirozo::logs
