#include "record_builder.h"

#include <algorithm>

#include "common/event_record_tail.h"
#include "common/security_id.h"
#include "common/text_encoding.h"

namespace zivirozo::tool {
namespace {

constexpr std::uint32_t kSignature = 0x654C664C;  // "LfLe"
constexpr std::size_t kFixedPart = 56;

void append_ansi_text(Bytes& out, std::string_view utf8, std::string& scratch) {
    scratch.clear();
    append_utf8_as_cp1252(utf8, scratch);
    append_bytes(out, scratch);
    out.push_back(0);
}

}  // namespace

void build_ansi_record(const LogEvent& event, std::string_view source, Bytes& out) {
    std::string scratch;
    out.assign(kFixedPart, 0);
    put_le(out, 4, kSignature);
    put_le(out, 8, event.record_number);
    put_le(out, 12, event.time_generated);
    put_le(out, 16, event.time_written);
    put_le(out, 20, event.event_id);
    put_le(out, 24, event.event_type);
    put_le(out, 26,
           static_cast<std::uint16_t>(std::min<std::size_t>(event.strings.size(), 0xFFFF)));
    put_le(out, 28, event.event_category);
    append_ansi_text(out, source, scratch);
    append_ansi_text(out, event.computer, scratch);
    pad_to(out, 4);  // the SID is DWORD-aligned

    finish_event_record(out, event,
                        event.user_sid.empty() ? std::nullopt : security_id_bytes(event.user_sid),
                        [&scratch](Bytes& bytes, const std::string& text) {
                            append_ansi_text(bytes, text, scratch);
                        });
}

}  // namespace zivirozo::tool
