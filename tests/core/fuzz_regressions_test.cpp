// Replays the inputs that fuzzing once found faults with, and checks the
// decode properties on them in every build, sanitizer builds included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/decode_properties.h"

namespace zivirozo::testing {
namespace {

TEST(FuzzRegressionsTest, DecodePropertiesHoldForKnownInputs) {
    const std::filesystem::path dir = ZIVIROZO_REGRESSIONS_DIR "/fuzz_decode";
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> input((std::istreambuf_iterator<char>(file)),
                                              std::istreambuf_iterator<char>());
        const auto record = split_fuzz_input(input.data(), input.size());
        EXPECT_EQ(check_decode_properties(record.bytes, record.size), "") << entry.path();
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no regression inputs in " << dir;
}

}  // namespace
}  // namespace zivirozo::testing
