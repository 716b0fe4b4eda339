// Logs that once crashed or hung a reader (kept in tests/regressions by the
// fuzz runs): the tool reads each to its end and exits 0 or 1, never by a
// signal; in the sanitizer build any over-read would stop it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tool_fixture.h"

namespace zivirozo::logs::testing {
namespace {

class RegressionTest : public ToolTest {};

TEST_F(RegressionTest, EveryKnownBadLogIsReadToItsEnd) {
    int replayed = 0;
    for (const char* target : {"fuzz_evt", "fuzz_evtx", "fuzz_ansi_records"}) {
        const std::filesystem::path dir = std::filesystem::path(ZIVIROZO_REGRESSIONS_DIR) / target;
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const ToolRun result = run({"--quiet", entry.path().string()});
            EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 1)
                << entry.path() << " exit " << result.exit_code << "\n"
                << result.err;
            ++replayed;
        }
    }
    EXPECT_GE(replayed, 2);
}

}  // namespace
}  // namespace zivirozo::logs::testing
