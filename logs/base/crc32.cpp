#include "crc32.h"

#include "crc32_paths.h"

namespace zivirozo::logs {

// Every .evtx chunk is checked whole, so the checksum runs over every byte of
// a log: by carry-less multiplication where the processor has it, by tables
// elsewhere. The choice is made once, on the first call.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
    static const Crc32Function chosen = [] {
        const Crc32Function folding = crc32_by_carry_less_multiply();
        return folding != nullptr ? folding : &crc32_by_tables;
    }();
    return chosen(bytes, crc);
}

}  // namespace zivirozo::logs
