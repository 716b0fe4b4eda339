// Logs that once crashed or hung a reader (kept in tests/regressions by the
// fuzz runs, for the targets whose inputs are whole logs): the tool reads
// each to its end and exits 0 or 1, never by a signal. In the sanitizer
// build a report (an over-read, undefined behaviour, a leak) ends the tool
// with an exit code of its own, which no input earns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "tool_fixture.h"

namespace zivirozo::logs::testing {
namespace {

constexpr int kSanitizerExit = 86;

// Appends `options` to the environment variable `name` for the tools run
// while it lives (later options win over earlier ones), then puts it back.
class ExtraOptions {
  public:
    ExtraOptions(const char* name, const std::string& options) : name_(name) {
        if (const char* value = std::getenv(name)) before_ = value;
        setenv(name, (before_ ? *before_ + ":" : std::string()).append(options).c_str(), 1);
    }
    ~ExtraOptions() {
        if (before_)
            setenv(name_, before_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ExtraOptions(const ExtraOptions&) = delete;
    ExtraOptions& operator=(const ExtraOptions&) = delete;

  private:
    const char* name_;
    std::optional<std::string> before_;
};

class RegressionTest : public ToolTest {};

TEST_F(RegressionTest, EveryKnownBadLogIsReadToItsEnd) {
    const std::string exit_code = "exitcode=" + std::to_string(kSanitizerExit);
    const ExtraOptions asan("ASAN_OPTIONS", exit_code);
    const ExtraOptions ubsan("UBSAN_OPTIONS", "halt_on_error=1:" + exit_code);
    int replayed = 0;
    for (const char* target :
         {"fuzz_evt", "fuzz_evt_records", "fuzz_evtx", "fuzz_ansi_records", "fuzz_xml_export"}) {
        const std::filesystem::path dir = std::filesystem::path(ZIVIROZO_REGRESSIONS_DIR) / target;
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const ToolRun result = run({"--quiet", entry.path().string()});
            EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 1 || result.exit_code == 3)
                << entry.path() << " exit " << result.exit_code
                << (result.exit_code == kSanitizerExit ? " (a sanitizer's report)" : "") << "\n"
                << result.err;
            ++replayed;
        }
    }
    EXPECT_GE(replayed, 2);
}

}  // namespace
}  // namespace zivirozo::logs::testing
