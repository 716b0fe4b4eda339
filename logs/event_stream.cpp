#include "zivirozo/logs/event_stream.h"

#include <exception>
#include <utility>

#include "zivirozo/logs/event_facts.h"

namespace zivirozo::logs {

// The run's observer on the reading thread: copies what the run hands on
// into the stream's queue.
class EventStream::Reader final : public RunObserver {
  public:
    Reader(EventStream& stream, RunOptions options, std::unique_ptr<ByteSource> input,
           std::string name, ReadInput read)
        : stream_(stream),
          run_(std::move(options), *this),
          input_(std::move(input)),
          name_(std::move(name)),
          read_(std::move(read)) {}

    // An exception from the caller's code (the source's read function, the
    // read function given) ends the reading here rather than the process:
    // it is kept for the caller's thread, which gets it from next().
    void read() {
        std::exception_ptr failure;
        try {
            if (read_)
                read_(run_, name_, *input_);
            else
                run_.read_input(name_, *input_);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(stream_.mutex_);
        failure_ = std::move(failure);
        stream_.counts_ = run_.total_counts();
        stream_.format_ = run_.input_format();
        stream_.summary_ = run_.total_summary();
        stream_.ended_ = true;
        stream_.changed_.notify_all();
    }

    void event(const RunEvent& event) override {
        StreamEvent copy;
        copy.file = event.record.file;
        copy.event = event.record.event;
        copy.recovered = event.record.recovered;
        copy.decoded_as = event.record.decoded_as;
        copy.decoded = event.decoded;
        copy.text = event.text;
        copy.family = event.family;
        if (event.adapter_named)
            copy.adapter = *event.adapter;
        else if (event.decoded)
            copy.adapter = adapter_name(event.record.event);
        stream_.push(std::move(copy));
    }

    void problem(const Problem& problem) override { stream_.push(problem); }

    void progress(std::uint64_t, std::uint64_t) override {}

    bool stopped() const override {
        const std::lock_guard lock(stream_.mutex_);
        return stream_.cancelled_;
    }

    // Once the reading has ended and what it queued has been taken: rethrows
    // the exception it ended with, once. Called with the stream's mutex held.
    void rethrow_failure() {
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

  private:
    EventStream& stream_;
    Run run_;
    std::unique_ptr<ByteSource> input_;
    std::string name_;
    ReadInput read_;
    std::exception_ptr failure_;  // guarded by the stream's mutex
};

EventStream::EventStream(RunOptions options, std::unique_ptr<ByteSource> input, std::string name,
                         std::size_t ahead, ReadInput read)
    : ahead_(ahead == 0 ? 1 : ahead),
      reader_(std::make_unique<Reader>(*this, std::move(options), std::move(input), std::move(name),
                                       std::move(read))),
      thread_([this] { reader_->read(); }) {}

EventStream::~EventStream() {
    cancel();
    thread_.join();
}

void EventStream::push(Item item) {
    std::unique_lock lock(mutex_);
    // The reader waits once the caller is `ahead_` items behind, until the
    // caller has taken half of them (so that the two threads do not wake each
    // other for every item), unless the caller has cancelled (then the item
    // is dropped).
    if (queue_.size() >= ahead_)
        changed_.wait(lock, [this] { return queue_.size() <= ahead_ / 2 || cancelled_; });
    if (cancelled_) return;
    queue_.push_back(std::move(item));
    changed_.notify_all();
}

std::optional<std::variant<StreamEvent, Problem>> EventStream::next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !queue_.empty() || ended_; });
    if (queue_.empty()) {
        reader_->rethrow_failure();
        return std::nullopt;
    }
    Item item = std::move(queue_.front());
    queue_.pop_front();
    if (queue_.size() <= ahead_ / 2) changed_.notify_all();
    return item;
}

std::size_t EventStream::next_batch(std::vector<std::variant<StreamEvent, Problem>>& out,
                                    std::size_t most) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !queue_.empty() || ended_; });
    std::size_t moved = 0;
    for (; moved < most && !queue_.empty(); ++moved) {
        out.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    if (moved == 0) reader_->rethrow_failure();
    if (moved > 0 && queue_.size() <= ahead_ / 2) changed_.notify_all();
    return moved;
}

bool EventStream::wait_for(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, time, [this] { return !queue_.empty() || ended_; });
}

void EventStream::cancel() {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
}

}  // namespace zivirozo::logs
