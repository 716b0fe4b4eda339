// The main of each benchmark program: takes its own --records=N (the records
// of the log it measures) off the command line, then runs Google Benchmark.
#pragma once

#include <cstddef>

namespace zivirozo::bench {

int run_benchmarks(int argc, char** argv, const char* program, std::size_t& records_per_log);

}  // namespace zivirozo::bench
