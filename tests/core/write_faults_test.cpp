// The export meets a descriptor that fails: every other write refused, writes
// accepted only in part, writes interrupted by a signal. The faults are
// injected by the test program's stand-in for write(), which the library's
// calls reach.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <unistd.h>

#include "support/decoded_pieces.h"
#include "support/write_standin.h"
#include "zivirozo/zivirozo.h"

namespace zivirozo::testing {
namespace {

class WriteFaultTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(pipe(ends_), 0); }
    void TearDown() override {
        disarm_writes();
        close(ends_[0]);
        if (ends_[1] >= 0) close(ends_[1]);
    }
    // Runs the export with the fault armed on the pipe and returns what arrived.
    std::string decode_with(WriteFault fault, const Bytes& record, int& result) {
        arm_writes(ends_[1], fault);
        result = PrintHalvorenEvent(reinterpret_cast<void*>(static_cast<std::intptr_t>(ends_[1])),
                                    record.data());
        disarm_writes();
        close(ends_[1]);
        ends_[1] = -1;
        std::string text;
        char buffer[1024];
        for (ssize_t n; (n = read(ends_[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

    int ends_[2] = {-1, -1};
    const Bytes record_ = adapter_event(
        "Halvoren", {.event_word = 0xF0000000, .unique_value = 0x12240570, .target_id = 3});
};

TEST_F(WriteFaultTest, EveryOtherWriteFailingLosesOnlyThosePieces) {
    int result = 0;
    const std::string text = decode_with(WriteFault::every_other_fails, record_, result);
    EXPECT_EQ(result, 1);
    const Decoded expected = decode(record_);
    std::string every_other;
    for (std::size_t i = 0; i < expected.pieces.size(); i += 2) every_other += expected.pieces[i];
    EXPECT_EQ(armed_write_calls(),
              static_cast<int>(expected.pieces.size()));  // every piece attempted
    EXPECT_EQ(text, every_other);
}

TEST_F(WriteFaultTest, ShortWritesAreCompleted) {
    int result = 0;
    EXPECT_EQ(decode_with(WriteFault::short_writes, record_, result), decode(record_).text());
    EXPECT_EQ(result, 1);
}

TEST_F(WriteFaultTest, InterruptedWritesAreRetried) {
    int result = 0;
    EXPECT_EQ(decode_with(WriteFault::interrupted, record_, result), decode(record_).text());
    EXPECT_EQ(result, 1);
}

}  // namespace
}  // namespace zivirozo::testing
