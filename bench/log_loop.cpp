// The Log's range loop over one log, for its processor time beside the
// tool's on the same log, and its time read ahead on threads against the
// caller's thread alone (bench/log_loop.sh): every event taken, its decoded
// text's bytes counted so that nothing is optimised away.
//   zivirozo_log_loop LOG [JOBS]     (JOBS: RunOptions::jobs, 1 by default)
#include <cstdio>
#include <cstdlib>

#include "zivirozo/logs/log.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: zivirozo_log_loop LOG [JOBS]\n");
        return 2;
    }
    zivirozo::logs::RunOptions options;
    if (argc == 3) options.jobs = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    auto log = zivirozo::logs::Log::open(argv[1], options);
    unsigned long long events = 0;
    unsigned long long bytes = 0;
    for (const zivirozo::logs::Event& event : log) {
        ++events;
        if (event.decoded()) bytes += event.decoded()->text.size();
    }
    std::printf("events %llu text bytes %llu records %llu\n", events, bytes,
                static_cast<unsigned long long>(log.counts().read));
    return 0;
}
