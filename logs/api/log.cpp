#include "zivirozo/logs/log.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>

#include "logs/api/make_event.h"
#include "logs/bundle/members.h"
#include "logs/formats.h"
#include "logs/threads.h"
#include "zivirozo/logs/bundle.h"
#include "zivirozo/logs/input.h"

#if ZIVIROZO_THREADS
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#endif

namespace zivirozo::logs {
namespace {

// The walk reads about this much of the file a step: sixteen .evtx chunks;
// more where a format's walk needs it (an .evt's reads its first 2 MiB at
// every step).
constexpr std::uint64_t kStepBytes = std::uint64_t{1} << 20;
#if ZIVIROZO_THREADS
// Read ahead, the events and problems handed to the loop at a time, and how
// many such stretches the reading may be ahead of it: what bounds memory.
constexpr std::size_t kStretchItems = 512;
constexpr std::size_t kStretchesAhead = 4;
#endif

// The options, asking for each record's channel: an Event carries it, a
// bundle's members' too.
RunOptions with_channels(RunOptions options) {
    options.channels = true;
    return options;
}

// Why an input whose head was read is refused whole, if it is.
std::optional<ProblemKind> refusal(ByteSource& input, std::span<const std::uint8_t> head,
                                   LogFormat format) {
    if (!input.error().empty()) return ProblemKind::kCannotOpen;
    if (head.empty()) return ProblemKind::kEmpty;
    if (format == LogFormat::kUnknown)
        return is_text_export(head) ? ProblemKind::kTextExport : ProblemKind::kNotALog;
    if (!format_supported(format)) return ProblemKind::kUnsupported;
    return std::nullopt;
}

// What the reading hands the loop at a time: the events and problems of a
// stretch, in the order met, and the counts after them. Its events are
// assigned over those of the stretch it held before, so that once the first
// stretches are read their memory is reused, on the thread that reads.
struct Stretch {
    std::vector<Event> events;
    std::size_t used = 0;  // of events
    std::vector<Problem> problems;
    Counts counts;

    Event& next_event() {
        if (used == events.size()) events.emplace_back();
        return events[used++];
    }
    void clear() {
        used = 0;
        problems.clear();
    }
};

}  // namespace

class Log::Reader final : public RunObserver, private MemberHooks {
  public:
    Reader(std::unique_ptr<ByteSource> source, std::string name, RunOptions options)
        : source_(std::move(source)),
          name_(std::move(name)),
          run_(with_channels(options), *this),
          sink_(run_.sink()) {
        jobs_ = options.jobs ? options.jobs : default_jobs(source_->size());
    }

#if ZIVIROZO_THREADS
    ~Reader() {
        if (!thread_.joinable()) return;
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            stopped_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
#endif

    // Tells the format and starts the reading; throws Error for an input
    // that cannot be read at all.
    void start() {
        bundle_ = peek_bundle(*source_) != BundleKind::kNone;
        if (!bundle_ && !start_log()) return;
#if ZIVIROZO_THREADS
        if (reads_ahead()) {
            // The reading's own thread: the loop takes stretches it has read.
            ahead_ = true;
            thread_ = std::thread([this] { read_ahead(); });
            return;
        }
#endif
        if (bundle_) {
            // A bundle's members are streams, read front to back as they
            // come: the whole bundle now, its events held until taken.
            read_members(run_, name_, *source_, this);
            ended_ = true;
        } else if (!steps_) {
            read_log(format_, *source_, sink_, jobs_);
            end();
        }
        take_filled();
    }

    // Makes the next event current; false at the end of the log.
    bool next() {
        for (;;) {
            if (given_ < taking_.used) {
                current_ = &taking_.events[given_++];
                return true;
            }
            if (ended_) break;
#if ZIVIROZO_THREADS
            if (ahead_) {
                take_ahead();
                continue;
            }
#endif
            read_step();
        }
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        return false;
    }

    const Event& current() const {
        return *current_;
    }
    const std::string& name() const {
        return name_;
    }
    const std::vector<Problem>& problems() const {
        return problems_;
    }
    const Counts& counts() const {
        return counts_;
    }
    LogFormat format() const {
        return bundle_ ? LogFormat::kUnknown : format_;
    }

  private:
    // Tells a log's format and begins it: false when it is refused (an
    // input the run cannot read at all is an Error).
    bool start_log() {
        std::uint8_t head[kDescribedHead];
        const std::size_t got = read_head(*source_, head);
        const std::span<const std::uint8_t> seen(head, got);
        format_ = recognise(seen);
        if (const auto kind = refusal(*source_, seen, format_)) {
            // The run words the refusal as every front does.
            run_.read_input(name_, *source_);
            ended_ = true;
            take_filled();
            if (counts_.not_read > 0 && !problems_.empty()) {
                Problem first = problems_.front();
                first.kind = *kind;
                first.input = name_;
                throw Error(std::move(first));
            }
            return false;
        }
        run_.begin_input(name_, format_);
        in_input_ = true;
        // A step at a time by the format's own walk, from the one format
        // table; the walks go back to the file's head, so only where it can
        // seek, and read ahead the reading needs no steps.
        const FormatRow* row =
            source_->seekable() && !reads_ahead() ? format_row(format_) : nullptr;
        steps_ = row ? row->read_in_steps(*source_, sink_, std::max(kStepBytes, row->least_step))
                     : nullptr;
        return true;
    }

    void read_step() {
        try {
            if (!steps_->read_step()) {
                steps_->finish();
                end();
            }
        } catch (...) {
            // The caller's code threw: the log ends here, and the caller
            // hears it once the events read before are taken.
            failure_ = std::current_exception();
            ended_ = true;
            steps_.reset();
        }
        take_filled();
    }

    void end() {
        run_.end_input();
        in_input_ = false;
        steps_.reset();
        ended_ = true;
    }

    // In the loop's thread: what the reading filled becomes the stretch the
    // loop takes from.
    void take_filled() {
        filling_.counts = counts_now();
        take(filling_);
    }

    // The stretch read becomes the one the loop takes from, and `stretch`
    // the one it took from before.
    void take(Stretch& stretch) {
        std::swap(taking_, stretch);
        stretch.clear();
        given_ = 0;
        for (Problem& problem : taking_.problems) problems_.push_back(std::move(problem));
        taking_.problems.clear();
        counts_ = taking_.counts;
    }

    // The counts of what was read so far: the inputs ended and the one
    // being read (a bundle's member, or the log).
    Counts counts_now() const {
        Counts counts = run_.total_counts();
        if (in_input_) counts.add(run_.input_counts());
        return counts;
    }

    void member_begins(std::string_view) override {
        in_input_ = true;
    }
    void member_ends() override {
        in_input_ = false;
    }

    // Read ahead on a thread: asked for, and the toolchain has threads.
    bool reads_ahead() const {
        return ZIVIROZO_THREADS && jobs_ > 1;
    }

#if ZIVIROZO_THREADS
    // On the reading thread: the whole input, a stretch at a time into the
    // queue; an exception from the caller's code ends it, kept for the loop.
    void read_ahead() {
        std::exception_ptr failure;
        try {
            if (bundle_) {
                read_members(run_, name_, *source_, this);
            } else {
                read_log(format_, *source_, sink_, jobs_);
                run_.end_input();
                in_input_ = false;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        hand_over();
        const std::lock_guard lock(mutex_);
        read_failure_ = std::move(failure);
        read_ended_ = true;
        changed_.notify_all();
    }

    // On the reading thread: the stretch filled goes to the queue, once the
    // loop is fewer than kStretchesAhead behind; dropped once it stops.
    void hand_over() {
        filling_.counts = counts_now();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queue_.size() < kStretchesAhead || stopping_; });
        if (stopping_) {
            filling_.clear();
            return;
        }
        queue_.push_back(std::move(filling_));
        // A stretch the loop has done with, whose events lend their memory.
        filling_ = {};
        if (!spare_.empty()) {
            filling_ = std::move(spare_.back());
            spare_.pop_back();
        }
        changed_.notify_all();
    }

    // On the loop's thread: the next stretch read, or the end.
    void take_ahead() {
        Stretch stretch;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || read_ended_; });
            if (queue_.empty()) {
                failure_ = std::exchange(read_failure_, nullptr);
                ended_ = true;
                lock.unlock();
                thread_.join();
                return;
            }
            stretch = std::move(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all();
        take(stretch);
        // Back to the reading thread, which assigns over its events: memory
        // is given and taken back on the same thread.
        const std::lock_guard lock(mutex_);
        spare_.push_back(std::move(stretch));
    }
#endif

    void event(const RunEvent& event) override {
        Event& made = filling_.next_event();
        api::fill_event(event, made);
        made.member = run_.input_member();
        filled();
    }
    void problem(const Problem& problem) override {
        filling_.problems.push_back(problem);
        filled();
    }
    void filled() {
#if ZIVIROZO_THREADS
        if (ahead_ && filling_.used + filling_.problems.size() >= kStretchItems) hand_over();
#endif
    }
    void progress(std::uint64_t, std::uint64_t) override {}
#if ZIVIROZO_THREADS
    // Asked by the readers and the bundle reader on the reading thread.
    bool stopped() const override {
        return stopped_.load(std::memory_order_relaxed);
    }
#else
    bool stopped() const override {
        return false;
    }
#endif

    std::unique_ptr<ByteSource> source_;
    std::string name_;
    Run run_;
    RecordSink& sink_;  // the run's
    unsigned jobs_ = 1;
    LogFormat format_ = LogFormat::kUnknown;
    bool bundle_ = false;
    bool in_input_ = false;  // between an input's (or member's) beginning and end
    std::unique_ptr<SteppedRead> steps_;
    Stretch filling_;  // what the reading hands on goes here
    // The loop's side: the stretch it takes events from, the next to give.
    Stretch taking_;
    std::size_t given_ = 0;
    const Event* current_ = nullptr;
    std::vector<Problem> problems_;
    Counts counts_;
    bool ended_ = false;
    std::exception_ptr failure_;

#if ZIVIROZO_THREADS
    // Read ahead: the reading thread and the stretches between it and the loop.
    bool ahead_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Stretch> queue_;         // guarded by mutex_
    std::vector<Stretch> spare_;        // done with by the loop; guarded by mutex_
    bool stopping_ = false;             // guarded by mutex_
    bool read_ended_ = false;           // guarded by mutex_
    std::exception_ptr read_failure_;   // guarded by mutex_
    std::atomic<bool> stopped_{false};  // stopping_, for the readers to ask without the mutex
    std::thread thread_;
#endif
};

Log Log::open(const std::string& path, RunOptions options) {
    const std::string name = path == "-" ? "(standard input)" : path;
    std::string why;
    std::unique_ptr<ByteSource> source = open_input(path, why);
    if (!source) throw Error({ProblemKind::kCannotOpen, name, {}, {}, "cannot read: " + why});
    return open(std::move(source), name, std::move(options));
}

Log Log::open(std::unique_ptr<ByteSource> source, std::string name, RunOptions options) {
    auto reader = std::make_unique<Reader>(std::move(source), std::move(name), std::move(options));
    reader->start();
    return Log(std::move(reader));
}

Log::Log(std::unique_ptr<Reader> reader) : reader_(std::move(reader)) {}
Log::Log(Log&& other) noexcept = default;
Log& Log::operator=(Log&& other) noexcept = default;
Log::~Log() = default;

Log::iterator Log::begin() {
    return reader_ && reader_->next() ? iterator(this) : iterator();
}

const Event& Log::iterator::operator*() const {
    return log_->reader_->current();
}

Log::iterator& Log::iterator::operator++() {
    if (!log_->reader_->next()) log_ = nullptr;
    return *this;
}

const std::string& Log::name() const {
    return reader_->name();
}
Outcome Log::outcome() const {
    return reader_->counts().outcome();
}
const std::vector<Problem>& Log::problems() const {
    return reader_->problems();
}
const Counts& Log::counts() const {
    return reader_->counts();
}
LogFormat Log::format() const {
    return reader_->format();
}

}  // namespace zivirozo::logs
