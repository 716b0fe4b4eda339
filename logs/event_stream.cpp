#include "zivirozo/logs/event_stream.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace zivirozo::logs {
namespace {

using Item = std::variant<StreamEvent, Problem>;

// The options, asking for each record's channel: a StreamEvent carries it.
RunOptions with_channels(RunOptions options) {
    options.channels = true;
    return options;
}

}  // namespace

// What the caller's thread and the reading thread share, and the thread.
struct EventStream::Impl {
    class Reader;

    Impl(std::size_t ahead, RunOptions options, std::unique_ptr<ByteSource> input, std::string name,
         ReadInput read);
    ~Impl();

    void push(Item item);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> queue_;
    std::size_t ahead_;
    bool ended_ = false;
    bool cancelled_ = false;
    Counts counts_;
    LogFormat format_ = LogFormat::kUnknown;
    Summary summary_;
    std::unique_ptr<Reader> reader_;
    std::thread thread_;
};

// The run's observer on the reading thread: copies what the run hands on
// into the stream's queue.
class EventStream::Impl::Reader final : public RunObserver {
  public:
    Reader(Impl& stream, RunOptions options, std::unique_ptr<ByteSource> input, std::string name,
           ReadInput read)
        : stream_(stream),
          run_(with_channels(std::move(options)), *this),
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

    void event(const RunEvent& event) override { stream_.push(stream_event(event)); }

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
    Impl& stream_;
    Run run_;
    std::unique_ptr<ByteSource> input_;
    std::string name_;
    ReadInput read_;
    std::exception_ptr failure_;  // guarded by the stream's mutex
};

EventStream::Impl::Impl(std::size_t ahead, RunOptions options, std::unique_ptr<ByteSource> input,
                        std::string name, ReadInput read)
    : ahead_(ahead == 0 ? 1 : ahead),
      reader_(std::make_unique<Reader>(*this, std::move(options), std::move(input), std::move(name),
                                       std::move(read))),
      thread_([this] { reader_->read(); }) {}

EventStream::Impl::~Impl() {
    {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
        changed_.notify_all();
    }
    thread_.join();
}

void EventStream::Impl::push(Item item) {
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

EventStream::EventStream(RunOptions options, std::unique_ptr<ByteSource> input, std::string name,
                         std::size_t ahead, ReadInput read)
    : impl_(std::make_unique<Impl>(ahead, std::move(options), std::move(input), std::move(name),
                                   std::move(read))) {}

EventStream::~EventStream() = default;

std::optional<std::variant<StreamEvent, Problem>> EventStream::next() {
    Impl& s = *impl_;
    std::unique_lock lock(s.mutex_);
    s.changed_.wait(lock, [&s] { return !s.queue_.empty() || s.ended_; });
    if (s.queue_.empty()) {
        s.reader_->rethrow_failure();
        return std::nullopt;
    }
    Item item = std::move(s.queue_.front());
    s.queue_.pop_front();
    if (s.queue_.size() <= s.ahead_ / 2) s.changed_.notify_all();
    return item;
}

std::size_t EventStream::next_batch(std::vector<std::variant<StreamEvent, Problem>>& out,
                                    std::size_t most) {
    Impl& s = *impl_;
    std::unique_lock lock(s.mutex_);
    s.changed_.wait(lock, [&s] { return !s.queue_.empty() || s.ended_; });
    std::size_t moved = 0;
    for (; moved < most && !s.queue_.empty(); ++moved) {
        out.push_back(std::move(s.queue_.front()));
        s.queue_.pop_front();
    }
    if (moved == 0) s.reader_->rethrow_failure();
    if (moved > 0 && s.queue_.size() <= s.ahead_ / 2) s.changed_.notify_all();
    return moved;
}

bool EventStream::wait_for(std::chrono::milliseconds time) {
    Impl& s = *impl_;
    std::unique_lock lock(s.mutex_);
    return s.changed_.wait_for(lock, time, [&s] { return !s.queue_.empty() || s.ended_; });
}

void EventStream::cancel() {
    const std::lock_guard lock(impl_->mutex_);
    impl_->cancelled_ = true;
    impl_->changed_.notify_all();
}

const Counts& EventStream::counts() const {
    return impl_->counts_;
}

LogFormat EventStream::format() const {
    return impl_->format_;
}

const Summary& EventStream::summary() const {
    return impl_->summary_;
}

}  // namespace zivirozo::logs
