// One input read in the caller's thread, a stretch of the file at a time, by
// the walk a Log reads by (plan_steps): zivirozo.Reader lets go of the GIL
// around each stretch and looks at the signals between them.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zivirozo/logs/event_stream.h"
#include "zivirozo/logs/run.h"
#include "zivirozo/logs/stepped_read.h"

namespace zivirozo::python {

// One event as zivirozo.Event holds it: the run's record, its channel with it.
struct HeldEvent {
    logs::StreamEvent event;
};

// What a stretch of the reading hands the iterator: its events, held once
// for every zivirozo.Event made of them (an Event is an index into them and
// keeps them alive), and its problems, each met before the event of its index.
struct Stretch {
    // The first `used` are the stretch's; those past them are kept for the
    // room their strings hold, filled again when the stretch is used again.
    std::vector<HeldEvent> events;
    std::size_t used = 0;
    std::vector<std::pair<std::size_t, logs::Problem>> problems;

    bool empty() const { return used == 0 && problems.empty(); }
    // Empties the stretch, its events' room kept.
    void clear() {
        used = 0;
        problems.clear();
    }
    // The next event's place, to be filled.
    HeldEvent& next_event() {
        if (used == events.size()) events.emplace_back();
        return events[used++];
    }
};

class SteppedInput final : private logs::RunObserver {
  public:
    // About this much of the file a step: sixty-four .evtx chunks, and the
    // head an .evt walk reads at every step.
    static constexpr std::uint64_t kStepBytes = std::uint64_t{4} << 20;

    // Reads `input` (seekable, its format told as `format`), named `name`,
    // which must outlive this reader; each record's channel is asked for,
    // whatever `options` say.
    SteppedInput(logs::RunOptions options, logs::ByteSource& input, std::string name,
                 logs::LogFormat format);

    // Reads the next stretch, its events and problems appended to `out`;
    // false once the input has ended. The GIL need not be held. An exception
    // of the caller's code (a file object's) ends the reading; rethrow() then
    // throws it.
    bool read_step(Stretch& out);

    // Throws the exception the reading ended with, once.
    void rethrow() {
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

    // The readers stop at their next record; safe from any thread.
    void cancel() { cancelled_ = true; }

    // The input's counts so far.
    const logs::Counts& counts() const { return run_.input_counts(); }

  private:
    void start();
    void event(const logs::RunEvent& event) override;
    void problem(const logs::Problem& problem) override;
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return cancelled_; }

    logs::ByteSource& input_;
    std::string name_;
    logs::LogFormat format_;
    logs::Run run_;  // asked for each record's channel
    std::unique_ptr<logs::SteppedRead> steps_;
    Stretch* out_ = nullptr;  // where the step being read hands its items
    bool started_ = false;
    bool ended_ = false;
    std::atomic<bool> cancelled_ = false;
    std::exception_ptr failure_;
};

}  // namespace zivirozo::python
