// The real export writing to file descriptors: one write per piece, failed
// writes ignored, and a closed pipe that cannot kill the caller.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/decoded_pieces.h"
#include "zivirozo/zivirozo.h"

namespace zivirozo::testing {
namespace {

void* handle_of(int fd) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(fd));
}

// A sequenced-packet socket keeps every write as one message, so the reader
// sees the exact piece boundaries, zero-length pieces included.
TEST(PosixExportTest, EachPieceIsOneWriteOnTheDescriptor) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
    EventLogRecord record;
    record.strings = {""};  // an empty adapter name is a zero-length piece
    record.data = ErrorLogPacket{.event_word = 0xF0000000, .unique_value = 0x12240570}.bytes();
    const Bytes bytes = record.bytes();

    ASSERT_EQ(PrintHalvorenEvent(handle_of(ends[0]), bytes.data()), 1);

    // Drain without waiting: a zero-length message reads as 0, the end as EAGAIN.
    std::vector<std::string> received;
    char buffer[512];
    for (ssize_t n; (n = recv(ends[1], buffer, sizeof buffer, MSG_DONTWAIT)) >= 0;)
        received.emplace_back(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    close(ends[1]);
    ASSERT_GT(received.size(), 3u);
    EXPECT_EQ(received[1], "");
    EXPECT_EQ(received, decode(bytes).pieces);
}

TEST(PosixExportTest, NotForThisLibraryWritesNothing) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EventLogRecord record;
    record.source = "Disk";
    const Bytes bytes = record.bytes();
    EXPECT_EQ(PrintHalvorenEvent(handle_of(ends[1]), bytes.data()), 0);
    close(ends[1]);
    char c;
    EXPECT_EQ(read(ends[0], &c, 1), 0);
    close(ends[0]);
    EXPECT_EQ(PrintHalvorenEvent(handle_of(1), nullptr), 0);
}

TEST(PosixExportTest, RefusedWritesStillReturnOne) {
    const Bytes bytes = adapter_event("Tessvik", {.event_word = 0xF0050001, .unique_value = 3});
    // A descriptor open for reading only refuses every write; so does one that is closed.
    const int read_only = open("/dev/null", O_RDONLY);
    ASSERT_GE(read_only, 0);
    EXPECT_EQ(PrintHalvorenEvent(handle_of(read_only), bytes.data()), 1);
    close(read_only);
    EXPECT_EQ(PrintHalvorenEvent(handle_of(-1), bytes.data()), 1);
}

TEST(PosixExportTest, ClosedPipeNeitherKillsNorLeavesASignalPending) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const Bytes bytes = adapter_event("Halvoren", {.event_word = 0xF0000000});
    // SIGPIPE gets its default action and is not blocked, whatever the test run
    // was started with (a shell or runner may ignore or block it): were it
    // delivered, this test would die.
    const auto started_with = std::signal(SIGPIPE, SIG_DFL);
    ASSERT_NE(started_with, SIG_ERR);
    sigset_t pipe_only, started_mask;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    ASSERT_EQ(pthread_sigmask(SIG_UNBLOCK, &pipe_only, &started_mask), 0);
    EXPECT_EQ(PrintHalvorenEvent(handle_of(ends[1]), bytes.data()), 1);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGPIPE));  // the caller's mask is back
    close(ends[1]);
    pthread_sigmask(SIG_SETMASK, &started_mask, nullptr);
    std::signal(SIGPIPE, started_with);
}

TEST(PosixExportTest, WholeTextArrivesThroughAPipe) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const Bytes bytes =
        adapter_event("Halvoren", {.event_word = 0xF0030021, .unique_value = 0x0201A0E0});
    ASSERT_EQ(PrintHalvorenEvent(handle_of(ends[1]), bytes.data()), 1);
    close(ends[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    EXPECT_EQ(text,
              "Adapter:   \\Device\\RaidPort0\r\n\r\n----->Port Logged In: "
              "\r\n      Port Name:  xx xx 21 00 E0 A0 01 02\r\n");
}

}  // namespace
}  // namespace zivirozo::testing
