// The host tool's reading of an event's data section pasted as hex, in any of
// the forms a support case brings; what it accepts is decoded as an event.
#include <string_view>
#include <variant>

#include "reader_sink.h"
#include "zivirozo/logs/hex_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = zivirozo::logs::parse_hex_data(text);
    if (auto* bytes = std::get_if<zivirozo::logs::Bytes>(&parsed)) {
        zivirozo::logs::LogEvent event;
        event.event_id = 0xC004000B;
        event.source = size % 2 == 0 ? "Halvoren" : "Tessvik";
        event.strings = {"\\Device\\RaidPort0"};
        event.data = std::move(*bytes);
        zivirozo::fuzzing::CheckingSink sink;
        sink.record({event, {}, false});
    }
    return 0;
}
