// The Windows report writer: every piece is one WriteFile call on the
// caller's handle.
#include <cstddef>

#include <windows.h>

#include "entry/decode_record.h"
#include "entry/handle_output.h"

namespace zivirozo {
namespace {

// Exactly the piece's length, synchronous, even when it is empty. The count
// of bytes written is taken and dropped: a short or failed write is not
// retried, and the decoder goes on with the next piece.
int ZIVIROZO_CALL write_piece(void* out, const char* text, std::size_t length) {
    DWORD written = 0;
    return WriteFile(static_cast<HANDLE>(out), text, static_cast<DWORD>(length), &written, nullptr)
               ? 1
               : 0;
}

}  // namespace

int decode_to_handle(void* out, const std::uint8_t* record, std::uint32_t extent) {
    return decode_record(record, extent, write_piece, out);
}

}  // namespace zivirozo
