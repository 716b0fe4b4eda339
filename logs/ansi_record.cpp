#include "zivirozo/logs/ansi_record.h"

#include "logs/base/event_record_layout.h"
#include "logs/base/security_id.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {
namespace {

void append_ansi_text(Bytes& out, std::string_view utf8, std::string& scratch) {
    scratch.clear();
    append_utf8_as_cp1252(utf8, scratch);
    append_bytes(out, scratch);
    out.push_back(0);
}

}  // namespace

void build_ansi_record(const LogEvent& event, std::string_view source, Bytes& out) {
    std::string scratch;
    start_event_record(event, out);
    append_ansi_text(out, source, scratch);
    append_ansi_text(out, event.computer, scratch);
    pad_to(out, 4);  // the SID is DWORD-aligned

    finish_event_record(out, event,
                        event.user_sid.empty() ? std::nullopt : security_id_bytes(event.user_sid),
                        [&scratch](Bytes& bytes, const std::string& text) {
                            append_ansi_text(bytes, text, scratch);
                        });
}

}  // namespace zivirozo::logs
