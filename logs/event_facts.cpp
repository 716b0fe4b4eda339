#include "zivirozo/logs/event_facts.h"

#include <algorithm>

#include "common/little_endian.h"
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

std::optional<std::string> adapter_name(const LogEvent& event) {
    if (event.strings.size() != 1) return std::nullopt;
    const std::string& text = event.strings.front();
    return cp1252_to_utf8(utf8_to_cp1252(text.substr(0, text.find('\0'))));
}

std::string_view event_kind(std::string_view text) {
    // The adapter's name comes first when the event has one; the kind is the
    // line after it, without its lead-in arrow and closing punctuation.
    if (text.starts_with("Adapter:   "))
        text.remove_prefix(std::min(text.size(), text.find("\r\n") + 2));
    while (text.starts_with("\r\n")) text.remove_prefix(2);
    std::string_view line = text.substr(0, text.find("\r\n"));
    line.remove_prefix(std::min(line.size(), line.find_first_not_of("-> ")));
    while (!line.empty() && (line.back() == ' ' || line.back() == ':' || line.back() == '.'))
        line.remove_suffix(1);
    return line;
}

}  // namespace zivirozo::logs
