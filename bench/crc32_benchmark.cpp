// Speed of the CRC-32 that checks every .evtx chunk, by each of its paths: a
// chunk's records (64 KiB less its 512-byte header) and a buffer larger than
// the caches of one core, in bytes a second of processor time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <vector>

#include "logs/base/crc32_paths.h"

namespace {

using zivirozo::logs::Crc32Function;

void checksum(benchmark::State& state, Crc32Function function) {
    if (function == nullptr) {
        state.SkipWithError("no carry-less multiply in this build or processor");
        return;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
    std::uint32_t crc = 0;
    for (auto _ : state) {
        crc = function(std::span<const std::uint8_t>(bytes), crc);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void crc32_tables(benchmark::State& state) {
    checksum(state, &zivirozo::logs::crc32_by_tables);
}
void crc32_carry_less(benchmark::State& state) {
    checksum(state, zivirozo::logs::crc32_by_carry_less_multiply());
}

BENCHMARK(crc32_tables)->Arg(65536 - 512)->Arg(16 << 20);
BENCHMARK(crc32_carry_less)->Arg(65536 - 512)->Arg(16 << 20);

}  // namespace
