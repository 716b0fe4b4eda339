// The export meets a descriptor that fails: every other write refused, writes
// accepted only in part, writes interrupted by a signal. The faults are
// injected by standing in for write() in this test program, which the
// library's calls reach; descriptors the tests do not arm pass straight to the
// system.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>

#include <sys/syscall.h>
#include <unistd.h>

#include "support/decoded_pieces.h"
#include "zivirozo/zivirozo.h"

namespace {

enum class Fault { none, every_other_fails, short_writes, interrupted };

std::atomic<int> armed_fd{-1};
std::atomic<Fault> armed_fault{Fault::none};
std::atomic<int> calls{0};

ssize_t system_write(int fd, const void* data, std::size_t size) {
    return syscall(SYS_write, fd, data, size);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, std::size_t size) {
    if (fd != armed_fd.load()) return system_write(fd, data, size);
    const int call = calls.fetch_add(1);
    switch (armed_fault.load()) {
        case Fault::every_other_fails:
            if (call % 2 == 1) {
                errno = EIO;
                return -1;
            }
            break;
        case Fault::short_writes:  // at most three bytes at a time
            return system_write(fd, data, size < 3 ? size : 3);
        case Fault::interrupted:
            if (call % 2 == 0 && size > 0) {
                errno = EINTR;
                return -1;
            }
            break;
        case Fault::none:
            break;
    }
    return system_write(fd, data, size);
}

namespace zivirozo::testing {
namespace {

class WriteFaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(pipe(ends_), 0);
        calls = 0;
    }
    void TearDown() override {
        armed_fd = -1;
        armed_fault = Fault::none;
        close(ends_[0]);
        if (ends_[1] >= 0) close(ends_[1]);
    }
    // Runs the export with the fault armed on the pipe and returns what arrived.
    std::string decode_with(Fault fault, const Bytes& record, int& result) {
        armed_fault = fault;
        armed_fd = ends_[1];
        result = PrintHalvorenEvent(reinterpret_cast<void*>(static_cast<std::intptr_t>(ends_[1])),
                                    record.data());
        armed_fd = -1;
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
    const std::string text = decode_with(Fault::every_other_fails, record_, result);
    EXPECT_EQ(result, 1);
    const Decoded expected = decode(record_);
    std::string every_other;
    for (std::size_t i = 0; i < expected.pieces.size(); i += 2) every_other += expected.pieces[i];
    EXPECT_EQ(calls.load(), static_cast<int>(expected.pieces.size()));  // every piece attempted
    EXPECT_EQ(text, every_other);
}

TEST_F(WriteFaultTest, ShortWritesAreCompleted) {
    int result = 0;
    EXPECT_EQ(decode_with(Fault::short_writes, record_, result), decode(record_).text());
    EXPECT_EQ(result, 1);
}

TEST_F(WriteFaultTest, InterruptedWritesAreRetried) {
    int result = 0;
    EXPECT_EQ(decode_with(Fault::interrupted, record_, result), decode(record_).text());
    EXPECT_EQ(result, 1);
}

}  // namespace
}  // namespace zivirozo::testing
