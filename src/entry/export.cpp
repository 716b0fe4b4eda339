// The library's doors.
#include <cstdint>

#include "common/event_record.h"
#include "entry/decode_record.h"
#include "entry/fields_record.h"
#include "entry/handle_output.h"
#include "zivirozo/zivirozo.h"

extern "C" {

// Takes no size, so the record's own Length field alone bounds what is read. A null record returns
// 0 before any byte is touched.
ZIVIROZO_API int ZIVIROZO_CALL PrintHalvorenEvent(void* out, const void* record) {
    if (record == nullptr) return 0;
    // The record is trusted to be as long as its own Length field says.
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    // extent_within takes the smaller of Length and the given size; no 32-bit Length exceeds
    // UINT32_MAX, so Length always wins here.
    const std::uint32_t extent = zivirozo::EventRecord::extent_within(bytes, UINT32_MAX);
    return zivirozo::decode_to_handle(out, bytes, extent);
}

ZIVIROZO_API int ZIVIROZO_CALL zivirozo_decode(const void* record, size_t size,
                                               zivirozo_write_fn write, void* context) {
    if (record == nullptr || write == nullptr) return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    // A size smaller than Length cuts the extent, so a truncated record is read only as far as the
    // caller's bytes go.
    return zivirozo::decode_record(bytes, zivirozo::EventRecord::extent_within(bytes, size), write,
                                   context);
}

ZIVIROZO_API int ZIVIROZO_CALL zivirozo_decode_event(const char* source, uint32_t event_id,
                                                     const char* const* strings,
                                                     size_t string_count, const void* data,
                                                     size_t data_size, zivirozo_write_fn write,
                                                     void* context) {
    if (source == nullptr || write == nullptr) return 0;
    if (string_count > 0 && strings == nullptr) return 0;
    // The layout step runs strlen on each string, so one null entry turns the whole call away.
    for (size_t i = 0; i < string_count; ++i)
        if (strings[i] == nullptr) return 0;
    // Null data is accepted when data_size is 0: an event may carry no data.
    if (data_size > 0 && data == nullptr) return 0;
    std::uint8_t record[ZIVIROZO_EVENT_RECORD_MAX];
    const std::size_t length =
        zivirozo::lay_out_event_record({source, event_id, strings, string_count,
                                        static_cast<const std::uint8_t*>(data), data_size},
                                       record);
    // A length of 0 means that the fields did not fit the record. It returns -1, apart from the 0
    // given for null arguments or an event that no decoder takes.
    if (length == 0) return -1;
    return zivirozo::decode_record(record, static_cast<std::uint32_t>(length), write, context);
}

ZIVIROZO_API const char* ZIVIROZO_CALL zivirozo_version(void) {
    return ZIVIROZO_VERSION_STRING;
}

}  // extern "C"
