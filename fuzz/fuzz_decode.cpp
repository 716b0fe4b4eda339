// The size-aware entry with arbitrary bytes and an arbitrary given size.
#include <cstdio>
#include <cstdlib>

#include "support/decode_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = zivirozo::testing::split_fuzz_input(data, size);
    const std::string failure = zivirozo::testing::check_decode_properties(input.bytes, input.size);
    if (!failure.empty()) {
        std::fprintf(stderr, "decode property failed: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
