#include "zivirozo/logs/ansi_record.h"

#include "logs/base/event_record_layout.h"
#include "logs/base/security_id.h"
#include "logs/base/text_at.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {
namespace {

// Converted straight into the record's bytes, which are kept from record to
// record by the caller: no text of its own for each record.
void append_ansi_text(Bytes& out, std::string_view utf8) {
    const std::size_t start = out.size();
    out.resize(start + utf8.size() + 1);  // a byte at most for each, and the NUL
    char* const bytes = reinterpret_cast<char*>(out.data());
    char* end = utf8_to_cp1252_at(utf8, bytes + start);
    *end++ = '\0';
    out.resize(static_cast<std::size_t>(end - bytes));
}

}  // namespace

void build_ansi_record(const LogEvent& event, std::string_view source, Bytes& out) {
    start_event_record(event, out);
    append_ansi_text(out, source);
    append_ansi_text(out, event.computer);
    pad_to(out, 4);  // the SID is DWORD-aligned

    finish_event_record(
        out, event, event.user_sid.empty() ? std::nullopt : security_id_bytes(event.user_sid),
        [](Bytes& bytes, const std::string& text) { append_ansi_text(bytes, text); });
}

}  // namespace zivirozo::logs
