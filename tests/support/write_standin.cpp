/*
 * Replaces write() with a version that counts calls and can inject faults on one armed descriptor.
 * arm_writes sets the shared atomics that write reads on each call, and the real work goes to the
 * system call.
 */
#include "support/write_standin.h"

#include <atomic>
#include <cerrno>

#include <sys/syscall.h>
#include <unistd.h>

namespace zivirozo::testing {
namespace {

std::atomic<int> armed_fd{-1};
std::atomic<WriteFault> armed_fault{WriteFault::none};
std::atomic<int> calls{0};
std::atomic<std::size_t> bytes{0};
std::atomic<int> other_calls{0};

// Uses the raw system call, because calling write here would recurse into the replacement.
ssize_t system_write(int fd, const void* data, std::size_t size) {
    return syscall(SYS_write, fd, data, size);
}

}  // namespace

void arm_writes(int fd, WriteFault fault) {
    calls = 0;
    bytes = 0;
    other_calls = 0;
    armed_fault = fault;
    // Stored last, so that writes match the descriptor only once the counters and fault are set.
    armed_fd = fd;
}

void disarm_writes() {
    armed_fd = -1;
    armed_fault = WriteFault::none;
}

int armed_write_calls() {
    return calls.load();
}

std::size_t armed_write_bytes() {
    return bytes.load();
}

int other_write_calls() {
    return other_calls.load();
}

}  // namespace zivirozo::testing

using zivirozo::testing::WriteFault;

extern "C" ssize_t write(int fd, const void* data, std::size_t size) {
    namespace standin = zivirozo::testing;
    const int armed = standin::armed_fd.load();
    if (fd != armed) {
        if (armed >= 0) standin::other_calls.fetch_add(1);
        return standin::system_write(fd, data, size);
    }
    const int call = standin::calls.fetch_add(1);
    // Counts bytes offered, not accepted: sending 10 bytes through short_writes with retries
    // offers 10, 7, 4 and 1, so 22.
    standin::bytes.fetch_add(size);
    switch (standin::armed_fault.load()) {
        case WriteFault::every_other_fails:
            if (call % 2 == 1) {
                errno = EIO;
                return -1;
            }
            break;
        case WriteFault::short_writes:
            return standin::system_write(fd, data, size < 3 ? size : 3);
        case WriteFault::interrupted:
            // Calls count from 0, so the first is interrupted and its retry goes through; empty
            // writes are not interrupted.
            if (call % 2 == 0 && size > 0) {
                errno = EINTR;
                return -1;
            }
            break;
        case WriteFault::none:
            break;
    }
    return standin::system_write(fd, data, size);
}
