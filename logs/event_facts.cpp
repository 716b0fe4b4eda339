#include "zivirozo/logs/event_facts.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "logs/base/little_endian.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {

bool same_source(std::string_view a, std::string_view b) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

std::string_view family_named(std::string_view name) {
    for (const std::string_view family : kFamilies)
        if (same_source(family, name)) return family;
    return {};
}

namespace {

// The packet's header, and where in it the fields a shape is told by lie.
constexpr std::size_t kPacketHeader = 40;
constexpr std::size_t kDumpDataSize = 2;  // u16, bytes of dump data after the header
constexpr std::size_t kErrorCode = 12;    // u32
constexpr std::size_t kEventWord = 52;    // u32, dump word 3
constexpr std::size_t kDecodedDump = 16;  // the four dump words the decoders read

// The event classes (the event code's top four bits) the families log:
// driver notices, mailbox errors, asynchronous events, driver events.
constexpr std::uint16_t kEventClasses[] = {0x2000, 0x4000, 0x8000, 0xF000};

}  // namespace

bool looks_like_adapter_packet(const LogEvent& event) {
    const std::vector<std::uint8_t>& data = event.data;
    if (data.size() < kPacketHeader + kDecodedDump) return false;
    const auto dump_size = get_le<std::uint16_t>(data, kDumpDataSize);
    if (dump_size < kDecodedDump || kPacketHeader + dump_size > data.size()) return false;
    if (get_le<std::uint32_t>(data, kErrorCode) != event.event_id) return false;
    const auto event_class =
        static_cast<std::uint16_t>(get_le<std::uint32_t>(data, kEventWord) >> 16 & 0xF000);
    return std::find(std::begin(kEventClasses), std::end(kEventClasses), event_class) !=
           std::end(kEventClasses);
}

std::optional<std::uint32_t> event_word(const LogEvent& event) {
    if (event.data.size() < 56) return std::nullopt;
    return get_le<std::uint32_t>(event.data, 52);
}

bool append_adapter_name(const LogEvent& event, std::string& out, std::string& scratch) {
    if (event.strings.size() != 1) return false;
    const std::string_view text = event.strings.front();
    scratch.clear();
    append_utf8_as_cp1252(text.substr(0, text.find('\0')), scratch);
    append_cp1252_as_utf8(scratch, out);
    return true;
}

std::optional<std::string> adapter_name(const LogEvent& event) {
    std::string name, scratch;
    if (!append_adapter_name(event, name, scratch)) return std::nullopt;
    return name;
}

namespace {

// Kinds whose first line many codes share: the code, and what it means, come
// after a label further down. The kind takes them in, so that one kind is one
// code, as Halvoren's first lines ("Asynchronous Event: 8011, ...") are.
struct CodedKind {
    std::string_view kind;   // the first line, as event_kind trims it
    std::string_view label;  // on the line below, just before the code
};
constexpr CodedKind kCodedKinds[] = {
    {"Asynchronous Event", "Event Code "},  // "Event Code 0006, Bus Rescan Needed"
    {"IOC Error", "IOC Status:  "},         // "IOC Status:  0047, SCSI Protocol Error"
    {"Error Reply from Command Buffer Post", "IOC Status "},
    {"Doorbell Command Error", "Code: "},  // "Command: 02000000, Code: 0003", its meaning below
};

// First lines that several event codes write alike: the kind names the event
// code after them, as the text does not ("IOC Error F002: 0043, ...").
constexpr std::string_view kSharedFirstLines[] = {
    "IOC Error",           // Tessvik's 0xF001 and 0xF002
    "Unknown Event Code",  // any code neither family knows
};

// First lines that go on with what one event alone holds (a count, register
// values): the kind is the name before it, so that events of one code are
// one kind whatever the count ("Event Buffer Overflow, 3 Events Lost").
constexpr std::string_view kDetailedFirstLines[] = {
    "Event Buffer Overflow, ",       // the events lost
    "RISC detected parity error, ",  // the instruction pointer and status register
};

// The first line of `text` and the rest after its line end.
std::pair<std::string_view, std::string_view> split_line(std::string_view text) {
    const std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) return {text, {}};
    return {text.substr(0, end), text.substr(end + 2)};
}

std::string_view trimmed(std::string_view line) {
    line.remove_prefix(std::min(line.size(), line.find_first_not_of("-> ")));
    while (!line.empty() && std::string_view(" :.,").find(line.back()) != std::string_view::npos)
        line.remove_suffix(1);
    return line;
}

}  // namespace

void append_event_kind(std::string_view text, std::optional<std::uint32_t> word, std::string& out) {
    // The adapter's name comes first when the event has one; the kind is the
    // line after it, without its lead-in arrow and closing punctuation.
    if (text.starts_with("Adapter:   ")) text = split_line(text).second;
    while (text.starts_with("\r\n")) text.remove_prefix(2);
    const auto [first, after] = split_line(text);
    std::string_view kind = trimmed(first);
    for (const std::string_view name : kDetailedFirstLines)
        if (kind.starts_with(name)) kind = trimmed(name);
    out += kind;
    if (word && std::find(std::begin(kSharedFirstLines), std::end(kSharedFirstLines), kind) !=
                    std::end(kSharedFirstLines)) {
        char code[6];
        std::snprintf(code, sizeof code, " %04X", static_cast<unsigned>(*word >> 16));
        out += code;
    }
    const auto coded = std::find_if(std::begin(kCodedKinds), std::end(kCodedKinds),
                                    [&](const CodedKind& row) { return row.kind == kind; });
    if (coded == std::end(kCodedKinds)) return;
    const auto [line, below] = split_line(after);
    const std::size_t at = line.find(coded->label);
    if (at == std::string_view::npos) return;
    std::string_view rest = line.substr(at + coded->label.size());
    const std::string_view code = rest.substr(0, rest.find_first_not_of("0123456789ABCDEFabcdef"));
    if (code.empty()) return;
    rest.remove_prefix(code.size());
    // What the code means follows it on its line, or is the next line.
    const std::string_view meaning =
        rest.starts_with(", ") ? trimmed(rest.substr(2)) : trimmed(split_line(below).first);
    out += ": ";
    out += code;
    if (meaning.empty()) return;
    out += ", ";
    out += meaning;
}

std::string event_kind(std::string_view text, std::optional<std::uint32_t> word) {
    std::string kind;
    append_event_kind(text, word, kind);
    return kind;
}

}  // namespace zivirozo::logs
