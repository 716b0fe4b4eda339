// The part of an event log record (EVENTLOGRECORD) that follows the source and
// computer names, the same in an .evt file and in the ANSI records handed to a
// host but for the encoding of the texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/little_endian.h"
#include "common/log_event.h"

namespace zivirozo::tool {

// Appends the SID, the insertion strings (each through `append_text`), the
// data section, the padding to a DWORD and the trailing Length, and fills the
// fixed part's Length, offset and size fields to match.
template <typename AppendText>
void finish_event_record(Bytes& out, const LogEvent& event, const std::optional<Bytes>& sid,
                         AppendText append_text) {
    const auto sid_offset = static_cast<std::uint32_t>(out.size());
    if (sid) out.insert(out.end(), sid->begin(), sid->end());
    const auto string_offset = static_cast<std::uint32_t>(out.size());
    for (const std::string& text : event.strings) append_text(out, text);
    const auto data_offset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), event.data.begin(), event.data.end());
    pad_to(out, 4);
    const auto length = static_cast<std::uint32_t>(out.size() + 4);
    append_le(out, length);

    put_le(out, 0, length);
    put_le(out, 36, string_offset);
    put_le(out, 40, static_cast<std::uint32_t>(sid ? sid->size() : 0));
    put_le(out, 44, sid_offset);
    put_le(out, 48, static_cast<std::uint32_t>(event.data.size()));
    put_le(out, 52, data_offset);
}

}  // namespace zivirozo::tool
