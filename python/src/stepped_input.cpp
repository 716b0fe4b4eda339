#include "stepped_input.h"

#include <utility>

#include "zivirozo/logs/input.h"

namespace zivirozo::python {
namespace {

// The options, asking for each record's channel: zivirozo.Event carries it.
logs::RunOptions with_channels(logs::RunOptions options) {
    options.channels = true;
    return options;
}

}  // namespace

SteppedInput::SteppedInput(logs::RunOptions options, logs::ByteSource& input, std::string name,
                           logs::LogFormat format)
    : input_(input),
      name_(std::move(name)),
      format_(format),
      run_(with_channels(std::move(options)), *this) {}

void SteppedInput::start() {
    started_ = true;
    run_.begin_input(name_, format_);
    // A file of no more than a step is walked in two; a walk that cannot
    // step (an .evt shorter than the head it reads at every step) reads the
    // file whole.
    const std::uint64_t size = input_.size().value_or(0);
    const std::uint64_t step = size > kStepBytes ? kStepBytes : size > 0 ? size - 1 : 0;
    steps_ = logs::plan_steps(input_, run_.sink(), step);
    if (!steps_) {
        logs::read_log(format_, input_, run_.sink());
        run_.end_input();
        ended_ = true;
    }
}

bool SteppedInput::read_step(Stretch& out) {
    if (ended_) return false;
    out_ = &out;
    try {
        if (!started_) {
            start();
        } else if (!steps_->read_step()) {
            steps_->finish();
            run_.end_input();
            ended_ = true;
        }
    } catch (...) {
        // The caller's code threw: the input ends here, and the caller hears
        // it once the events read before are taken.
        failure_ = std::current_exception();
        ended_ = true;
    }
    out_ = nullptr;
    if (ended_) steps_.reset();
    return !ended_;
}

void SteppedInput::event(const logs::RunEvent& event) {
    logs::assign_stream_event(out_->next_event().event, event);
}

void SteppedInput::problem(const logs::Problem& problem) {
    out_->problems.emplace_back(out_->used, problem);
}

}  // namespace zivirozo::python
