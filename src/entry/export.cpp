// The library's two doors.
#include <cstdint>

#include "common/event_record.h"
#include "entry/decode_record.h"
#include "entry/handle_output.h"
#include "zivirozo/zivirozo.h"

extern "C" {

ZIVIROZO_API int ZIVIROZO_CALL PrintHalvorenEvent(void* out, const void* record) {
    if (record == nullptr) return 0;
    // The record is trusted to be as long as its own Length field says.
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    const std::uint32_t extent = zivirozo::EventRecord::extent_within(bytes, UINT32_MAX);
    return zivirozo::decode_to_handle(out, bytes, extent);
}

ZIVIROZO_API int ZIVIROZO_CALL zivirozo_decode(const void* record, size_t size,
                                               zivirozo_write_fn write, void* context) {
    if (record == nullptr || write == nullptr) return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    return zivirozo::decode_record(bytes, zivirozo::EventRecord::extent_within(bytes, size), write,
                                   context);
}

}  // extern "C"
