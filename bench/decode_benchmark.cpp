// Records per second and bytes of text per second for the size-aware entry
// decoding a log held in memory into a sink that only counts, per family and
// over a mixed log; and the export writing the same log to /dev/null, one
// write() per piece.
//
//   zivirozo_benchmarks [--records=N] [Google Benchmark flags]
//
// N (default 20000) is the length of each log; the logs are built before
// anything is timed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "benchmark_main.h"
#include "support/sample_log.h"
#include "zivirozo/zivirozo.h"

namespace {

using zivirozo::testing::LogMix;
using zivirozo::testing::SampleLog;

std::size_t records_per_log = 20000;

struct TextCount {
    std::uint64_t pieces = 0;
    std::uint64_t bytes = 0;
};

int ZIVIROZO_CALL count_text(void* context, const char*, size_t length) {
    auto& count = *static_cast<TextCount*>(context);
    ++count.pieces;
    count.bytes += length;
    return 1;
}

TextCount decode_all(const SampleLog& log, TextCount count) {
    for (std::size_t i = 0; i < log.size(); ++i)
        benchmark::DoNotOptimize(
            zivirozo_decode(log.record(i), log.record_size(i), count_text, &count));
    return count;
}

void per_record_counters(benchmark::State& state, const SampleLog& log) {
    const TextCount once = decode_all(log, {});
    const auto records = static_cast<double>(log.size());
    state.counters["pieces/record"] = static_cast<double>(once.pieces) / records;
    state.counters["text_bytes/record"] = static_cast<double>(once.bytes) / records;
}

void decode_log(benchmark::State& state, LogMix mix) {
    const SampleLog log = zivirozo::testing::sample_log(mix, records_per_log);
    TextCount count;
    for (auto _ : state) count = decode_all(log, count);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(count.bytes));
    per_record_counters(state, log);
}
BENCHMARK_CAPTURE(decode_log, mixed, LogMix::mixed);
BENCHMARK_CAPTURE(decode_log, halvoren, LogMix::halvoren);
BENCHMARK_CAPTURE(decode_log, tessvik, LogMix::tessvik);

// The export as a host calls it: each piece is a system call, which is most of its time.
void export_log_to_dev_null(benchmark::State& state) {
    const SampleLog log = zivirozo::testing::sample_log(LogMix::mixed, records_per_log);
    const int fd = open("/dev/null", O_WRONLY);
    if (fd < 0) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    void* const out = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd));
    for (auto _ : state)
        for (std::size_t i = 0; i < log.size(); ++i)
            benchmark::DoNotOptimize(PrintHalvorenEvent(out, log.record(i)));
    close(fd);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
    per_record_counters(state, log);
}
BENCHMARK(export_log_to_dev_null);

}  // namespace

int main(int argc, char** argv) {
    return zivirozo::bench::run_benchmarks(argc, argv, "zivirozo_benchmarks", records_per_log);
}
