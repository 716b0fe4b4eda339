// What must hold for any input to the size-aware entry, whatever its bytes:
// checked by the fuzz targets and by the regression tests that replay what
// fuzzing once found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zivirozo::testing {

// Splits a fuzz input into a given size (first four bytes, little-endian, cut
// to what follows) and the record bytes, so the size and the record's own
// Length field vary independently.
struct FuzzRecord {
    const std::uint8_t* bytes;
    std::size_t size;
};
FuzzRecord split_fuzz_input(const std::uint8_t* data, std::size_t size);

// Decodes the record and checks:
// - the pieces equal those of the same record copied into a buffer of exactly
//   its extent (nothing past the extent matters);
// - the result is 0 exactly when nothing was written;
// - no piece but the adapter's name (which is not formatted) is longer than
//   the longest text a decoder formats, so no line buffer ever filled up.
// Returns an empty string when all hold, otherwise what failed.
std::string check_decode_properties(const std::uint8_t* record, std::size_t size);

}  // namespace zivirozo::testing
