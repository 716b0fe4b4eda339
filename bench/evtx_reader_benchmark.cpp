// Speed of our .evtx reader alone, over a log in memory where most records
// are not adapter events, as in a real System log: the sink asks for the
// details of event ID 11 only, as the tool does without --all.
//   zivirozo_evtx_benchmark [--records=N] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "benchmark_main.h"
#include "logs/evtx/file_reader.h"
#include "logwriter/event_mix.h"
#include "logwriter/evtx_writer.h"
#include "zivirozo/logs/byte_source.h"

namespace {

using zivirozo::logs::InputRecord;
using zivirozo::logs::LogEvent;

std::size_t records_per_log = 200000;

class AdapterEventSink final : public zivirozo::logs::RecordSink {
  public:
    std::size_t records = 0;
    std::size_t strings = 0;

    void record(const InputRecord& r) override {
        ++records;
        strings += r.event.strings.size();
    }
    void unreadable(zivirozo::logs::ProblemKind, const zivirozo::logs::ProblemPlace&,
                    std::string_view) override {}
    void note(const zivirozo::logs::ProblemPlace&, std::string_view) override {}
    void progress(std::uint64_t, std::uint64_t) override {}
    bool wants_details(const LogEvent& event) const override {
        return (event.event_id & 0xFFFF) == 11;
    }
    bool stopped() const override { return false; }
};

const std::vector<std::uint8_t>& system_log() {
    static const std::vector<std::uint8_t> log = [] {
        std::vector<std::uint8_t> bytes;
        zivirozo::logs::BytesOutput out(bytes);
        zivirozo::logs::EvtxWriter writer(out);
        zivirozo::logs::EventMix mix(1);
        for (std::size_t i = 0; i < records_per_log; ++i) writer.add(mix.next());
        writer.finish();
        return bytes;
    }();
    return log;
}

void read_evtx_log(benchmark::State& state) {
    const auto& log = system_log();
    const auto jobs = static_cast<unsigned>(state.range(0));
    AdapterEventSink sink;
    for (auto _ : state) {
        sink = AdapterEventSink{};
        zivirozo::logs::MemorySource source(log);
        zivirozo::logs::evtx::read(source, sink, jobs);
        benchmark::DoNotOptimize(sink.strings);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(sink.records) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["MB"] = static_cast<double>(log.size()) / 1e6;
}
BENCHMARK(read_evtx_log)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("jobs")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zivirozo::bench::run_benchmarks(argc, argv, "zivirozo_evtx_benchmark", records_per_log);
}
