#include "benchmark_main.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zivirozo::bench {
namespace {

bool take_records_flag(int& argc, char** argv, std::size_t& records_per_log) {
    constexpr std::string_view kFlag = "--records=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, kFlag.size()) != kFlag) {
            argv[kept++] = argv[i];
            continue;
        }
        char* end = nullptr;
        const unsigned long long value = std::strtoull(argv[i] + kFlag.size(), &end, 10);
        if (end == argv[i] + kFlag.size() || *end != '\0' || value == 0) return false;
        records_per_log = static_cast<std::size_t>(value);
    }
    argc = kept;
    argv[argc] = nullptr;
    return true;
}

}  // namespace

int run_benchmarks(int argc, char** argv, const char* program, std::size_t& records_per_log) {
    if (!take_records_flag(argc, argv, records_per_log)) {
        std::fprintf(stderr, "%s: --records needs a positive number\n", program);
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::AddCustomContext("records per log", std::to_string(records_per_log));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace zivirozo::bench
