// Resident memory of a reader that runs for months: its VmRSS early and at
// the end, and its VmHWM, over
//   log EVENTS POLICY     a Log of EVENTS ANSI records, served by a source
//                         that repeats 4096 records with new record numbers
//                         (nothing on disk)
//   inputs INPUTS POLICY  one Run over INPUTS small .evt inputs, each
//                         holding its 20 controller errors twice
// POLICY: across, within or off (the run's duplicates policy). VmRSS is
// taken at each hundredth of the records or inputs: "early" is the most of
// the first ten, "late" of the 90th to the 99th (inside the Log's one input:
// before its end forgets it).
//   zivirozo_long_run_memory log 10000000 within
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "logwriter/event_mix.h"
#include "logwriter/evt_writer.h"
#include "logwriter/log_output.h"
#include "zivirozo/logs/ansi_record.h"
#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/log.h"
#include "zivirozo/logs/run.h"

namespace {

using namespace zivirozo::logs;

// A kB figure of /proc/self/status: "VmRSS", "VmHWM".
long status_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line[length] == ':')
            return std::stol(line.substr(length + 1));
    return -1;
}

// Copies of one block of records, back to back, each record renumbered as
// the copy's place makes it: a log as long as asked, served from memory.
class RepeatedRecords final : public ByteSource {
  public:
    RepeatedRecords(Bytes block, std::vector<std::uint64_t> starts, std::uint64_t copies)
        : block_(std::move(block)), starts_(std::move(starts)), copies_(copies) {}
    std::optional<std::uint64_t> size() const override { return block_.size() * copies_; }
    bool seekable() const override { return true; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        const std::uint64_t total = block_.size() * copies_;
        if (offset >= total) return 0;
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), total - offset));
        for (std::size_t done = 0; done < size;) {
            const std::uint64_t at = offset + done;
            const std::uint64_t copy = at / block_.size();
            const std::size_t inside = static_cast<std::size_t>(at % block_.size());
            const std::size_t piece = std::min(size - done, block_.size() - inside);
            std::memcpy(out.data() + done, block_.data() + inside, piece);
            // The record numbers that fall in the piece, each byte of them.
            for (std::size_t record = 0; record < starts_.size(); ++record) {
                const std::uint64_t number_at = starts_[record] + 8;
                if (number_at + 4 <= inside || number_at >= inside + piece) continue;
                const auto number = static_cast<std::uint32_t>(copy * starts_.size() + record + 1);
                for (std::size_t byte = 0; byte < 4; ++byte) {
                    const std::uint64_t place = number_at + byte;
                    if (place >= inside && place < inside + piece)
                        out[done + static_cast<std::size_t>(place - inside)] =
                            static_cast<std::uint8_t>(number >> (8 * byte));
                }
            }
            done += piece;
        }
        return size;
    }
    const std::string& error() const override { return error_; }

  private:
    Bytes block_;
    std::vector<std::uint64_t> starts_;
    std::uint64_t copies_;
    std::string error_;
};

DuplicatesPolicy policy_named(const std::string& name) {
    return name == "off"      ? DuplicatesPolicy::kOff
           : name == "within" ? DuplicatesPolicy::kWithinInput
                              : DuplicatesPolicy::kAcrossInputs;
}

struct Quiet final : RunObserver {
    std::uint64_t events = 0;
    void event(const RunEvent&) override { ++events; }
    void problem(const Problem&) override {}
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return false; }
};

// VmRSS at each hundredth of the way: the most of the first ten ("early")
// and of the last ten before the end ("late"), so that a reader's buffers
// coming and going do not pass for growth.
struct Samples {
    explicit Samples(std::uint64_t total) : step(std::max<std::uint64_t>(total / 100, 1)) {}
    void at(std::uint64_t done) {
        if (done < next) return;
        next += step;
        const long rss = status_kb("VmRSS");
        long& kept = ++taken <= 10 ? early : late;
        if (taken <= 10 || taken > 89) kept = std::max(kept, rss);
    }
    std::uint64_t step, next = step;
    unsigned taken = 0;
    long early = 0, late = 0;
};

// `late`: before the last input's end, which forgets what it kept.
void report(const char* what, long early, long late, std::uint64_t done, std::uint64_t decoded,
            std::uint64_t duplicates) {
    std::printf(
        "%s: %llu, decoded %llu, duplicates %llu; VmRSS early %ld kB, late %ld kB "
        "(%+.1f%%), at the end %ld kB, VmHWM %ld kB\n",
        what, static_cast<unsigned long long>(done), static_cast<unsigned long long>(decoded),
        static_cast<unsigned long long>(duplicates), early, late,
        100.0 * static_cast<double>(late - early) / static_cast<double>(early), status_kb("VmRSS"),
        status_kb("VmHWM"));
}

int over_log(std::uint64_t events, DuplicatesPolicy policy) {
    constexpr std::uint64_t kBlock = 4096;
    EventMix mix(9);
    Bytes block;
    std::vector<std::uint64_t> starts;
    Bytes record;
    for (std::uint64_t i = 0; i < kBlock; ++i) {
        const LogEvent event = mix.next();
        build_ansi_record(event, event.source, record);
        starts.push_back(block.size());
        block.insert(block.end(), record.begin(), record.end());
    }
    RunOptions options;
    options.duplicates = policy;
    Log log = Log::open(std::make_unique<RepeatedRecords>(block, starts, events / kBlock),
                        "repeated", options);
    std::uint64_t taken = 0;
    Samples samples(events);
    for (const Event& event : log) {
        if (event.decoded()) ++taken;
        samples.at(log.counts().read);
    }
    std::printf("decoded events taken: %llu\n", static_cast<unsigned long long>(taken));
    report("records", samples.early, samples.late, log.counts().read, log.counts().decoded,
           log.counts().duplicates);
    return 0;
}

int over_inputs(std::uint64_t inputs, DuplicatesPolicy policy) {
    EventMix mix(9);
    std::vector<LogEvent> events;
    while (events.size() < 20)
        if (const LogEvent event = mix.next(); is_controller_error(event)) events.push_back(event);
    Bytes log;
    BytesOutput out(log);
    EvtWriter writer(out);
    for (int copy = 0; copy < 2; ++copy)
        for (const LogEvent& event : events) writer.add(event);
    writer.finish();

    RunOptions options;
    options.duplicates = policy;
    Quiet quiet;
    Run run(options, quiet);
    Samples samples(inputs);
    for (std::uint64_t input = 0; input < inputs; ++input) {
        MemorySource memory(log);
        run.read_input("input-" + std::to_string(input) + ".evt", memory);
        samples.at(input + 1);
    }
    report("inputs", samples.early, samples.late, inputs, run.total_counts().decoded,
           run.total_counts().duplicates);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::string(argv[1]) != "log" && std::string(argv[1]) != "inputs")) {
        std::fprintf(stderr,
                     "usage: zivirozo_long_run_memory log|inputs COUNT across|within|off\n");
        return 2;
    }
    const std::uint64_t count = std::stoull(argv[2]);
    const DuplicatesPolicy policy = policy_named(argv[3]);
    return std::string(argv[1]) == "log" ? over_log(count, policy) : over_inputs(count, policy);
}
