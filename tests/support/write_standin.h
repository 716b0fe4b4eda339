// Stands in for write() in the test program: the library's calls reach it.
// Calls on the one armed descriptor are counted and may be made to fail;
// every other descriptor passes straight to the system.
#pragma once

#include <cstddef>

namespace zivirozo::testing {

enum class WriteFault {
    none,
    every_other_fails,  // the second, fourth, ... call fails with EIO
    short_writes,       // at most three bytes accepted at a time
    interrupted,        // every other call is interrupted (EINTR) before writing
};

// Arms `fd` with `fault` and clears the counters.
void arm_writes(int fd, WriteFault fault = WriteFault::none);
void disarm_writes();

// Since arming: the calls made on the armed descriptor and the bytes they
// offered, and the calls made on any other descriptor.
int armed_write_calls();
std::size_t armed_write_bytes();
int other_write_calls();

}  // namespace zivirozo::testing
