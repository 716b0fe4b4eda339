#include "logwriter/xml_writer.h"

#include <cstdio>
#include <span>

#include "logs/base/calendar.h"
#include "logwriter/evtx_binary_xml.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {
namespace {

struct Escape {
    char c;
    std::string_view text;
};

constexpr Escape kEscapes[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'\'', "&apos;"}, {'"', "&quot;"},
};

void append_escaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        std::string_view escaped;
        for (const Escape& row : kEscapes)
            if (row.c == c) escaped = row.text;
        if (!escaped.empty())
            out += escaped;
        else
            out += c;
    }
}

std::string system_time(std::int64_t seconds) {
    const CivilTime t = civil_from_seconds(seconds);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02u:%02u:%02u.0000000Z", t.year, t.month,
                  t.day, t.hour, t.minute, t.second);
    return text;
}

}  // namespace

std::string hex_of(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const std::uint8_t byte : bytes) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
    }
    return out;
}

std::string event_xml(const LogEvent& event, std::string_view channel) {
    std::string out = "<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'>";
    out += "<System><Provider Name='";
    append_escaped(out, event.source);
    out += "'/><EventID Qualifiers='" + std::to_string(event.event_id >> 16) + "'>" +
           std::to_string(event.event_id & 0xFFFF) + "</EventID>";
    out += "<Version>0</Version><Level>" + std::to_string(level_of(event.event_type)) +
           "</Level><Task>" + std::to_string(event.event_category) + "</Task><Opcode>0</Opcode>";
    char keywords[24];
    std::snprintf(keywords, sizeof keywords, "0x%llx",
                  static_cast<unsigned long long>(keywords_of(event.event_type)));
    out += std::string("<Keywords>") + keywords + "</Keywords>";
    out += "<TimeCreated SystemTime='" + system_time(event.time_generated) + "'/>";
    out += "<EventRecordID>" + std::to_string(event.record_number) + "</EventRecordID>";
    out += "<Correlation/><Execution ProcessID='0' ThreadID='0'/><Channel>";
    append_escaped(out, channel);
    out += "</Channel><Computer>";
    append_escaped(out, event.computer);
    out += "</Computer>";
    if (event.user_sid.empty()) {
        out += "<Security/>";
    } else {
        out += "<Security UserID='";
        append_escaped(out, event.user_sid);
        out += "'/>";
    }
    out += "</System><EventData>";
    for (const std::string& text : event.strings) {
        out += "<Data>";
        append_escaped(out, text);
        out += "</Data>";
    }
    if (!event.data.empty()) out += "<Binary>" + hex_of(event.data) + "</Binary>";
    out += "</EventData></Event>";
    return out;
}

XmlWriter::XmlWriter(LogOutput& out, XmlStyle style, std::string channel)
    : out_(out), style_(style), channel_(std::move(channel)) {
    if (style_.utf16) {
        static constexpr std::uint8_t kMark[] = {0xFF, 0xFE};
        out_.append(kMark);
    }
    if (style_.rooted)
        put(std::string("<?xml version=\"1.0\" encoding=\"") + (style_.utf16 ? "UTF-16" : "UTF-8") +
            "\" standalone=\"yes\"?>\r\n<Events>\r\n");
}

void XmlWriter::add(const LogEvent& event) {
    std::string xml = event_xml(event, channel_);
    // Event Viewer adds how the event reads; the readers leave it aside.
    if (style_.rooted) {
        xml.insert(xml.size() - std::string_view("</Event>").size(),
                   "<RenderingInfo Culture='en-US'><Message>An event &amp; its text</Message>"
                   "<Level>Error</Level><Task></Task><Opcode>Info</Opcode><Channel>System</Channel>"
                   "<Provider></Provider><Keywords><Keyword>Classic</Keyword></Keywords>"
                   "</RenderingInfo>");
    }
    put(xml + "\r\n");
}

void XmlWriter::finish() {
    if (style_.rooted) put("</Events>\r\n");
}

void XmlWriter::put(std::string_view utf8) {
    text_ = style_.utf16 ? utf8_to_utf16le(utf8) : std::string(utf8);
    out_.append(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text_.data()),
                                              text_.size()));
}

}  // namespace zivirozo::logs
