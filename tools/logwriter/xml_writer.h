// Writes events as XML exports are laid out: one <Events> document as Event
// Viewer saves a log, or <Event> elements one per line without a root, as a
// query tool writes them; in UTF-8, or UTF-16 with a byte-order mark. The
// events and record numbers are those the .evtx writer gives.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "logwriter/log_output.h"
#include "zivirozo/logs/event.h"

namespace zivirozo::logs {

struct XmlStyle {
    bool rooted = true;  // an <Events> document with its XML declaration
    bool utf16 = false;  // UTF-16LE with a byte-order mark; else UTF-8
};

class XmlWriter {
  public:
    XmlWriter(LogOutput& out, XmlStyle style, std::string channel = "System");

    void add(const LogEvent& event);
    void finish();

  private:
    void put(std::string_view utf8);

    LogOutput& out_;
    XmlStyle style_;
    std::string channel_;
    std::string text_;
};

// Bytes as the upper-case hex digits an export writes a data section in.
std::string hex_of(std::span<const std::uint8_t> bytes);

// An event's <Event> element, as a log's own rendering gives it (without
// the text of its message).
std::string event_xml(const LogEvent& event, std::string_view channel);

}  // namespace zivirozo::logs
