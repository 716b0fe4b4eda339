#include "zivirozo/logs/log.h"

#include <deque>
#include <exception>
#include <string_view>
#include <utility>

#include "logs/api/make_event.h"
#include "logs/formats.h"
#include "zivirozo/logs/input.h"

namespace zivirozo::logs {
namespace {

// The walk reads about this much of the file a step: sixteen .evtx chunks.
constexpr std::uint64_t kStepBytes = std::uint64_t{1} << 20;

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

// The run's sink, asking the readers for each record's channel too: an
// Event has one. The run hands the record to the Log's observer before
// record() returns, so the channel is the handed record's while it does.
class WithChannel final : public ForwardingSink {
  public:
    using ForwardingSink::ForwardingSink;
    std::string* channel_out(const LogEvent&) override { return &channel_; }
    void record(const InputRecord& record) override {
        sink_.record(record);
        channel_.clear();
    }
    const std::string& channel() const { return channel_; }

  private:
    std::string channel_;
};

}  // namespace

class Log::Reader final : public RunObserver {
  public:
    Reader(std::unique_ptr<ByteSource> source, std::string name, RunOptions options)
        : source_(std::move(source)),
          name_(std::move(name)),
          run_(options, *this),
          sink_(run_.sink()) {
        jobs_ = options.jobs ? options.jobs : default_jobs(source_->size());
    }

    // Tells the format and starts the walk; throws Error for an input that
    // cannot be read at all.
    void start() {
        std::uint8_t head[kDescribedHead];
        const std::size_t got = read_head(*source_, head);
        const std::span<const std::uint8_t> seen(head, got);
        format_ = recognise(seen);
        if (const auto kind = refusal(*source_, seen, format_)) {
            // The run words the refusal as every front does.
            run_.read_input(name_, *source_);
            ended_ = true;
            if (run_.input_counts().not_read > 0 && !problems_.empty()) {
                const LogProblem& first = problems_.front();
                throw Error(*kind, name_, first.place, first.what);
            }
            return;
        }
        run_.begin_input(name_, format_);
        // A step at a time by the format's own walk, from the one format table;
        // the walks go back to the file's head, so only where it can seek.
        const FormatRow* row = source_->seekable() ? format_row(format_) : nullptr;
        steps_ = row ? row->read_in_steps(*source_, sink_, kStepBytes) : nullptr;
        if (!steps_) {
            read_log(format_, *source_, sink_, jobs_);
            end();
        }
    }

    // Makes the next event current; false at the end of the log.
    bool next() {
        while (ready_.empty() && !ended_) read_step();
        if (ready_.empty() && failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        if (ready_.empty()) return false;
        current_ = std::move(ready_.front());
        ready_.pop_front();
        return true;
    }

    const Event& current() const { return current_; }
    const std::string& name() const { return name_; }
    const std::vector<LogProblem>& problems() const { return problems_; }
    const Counts& counts() const { return run_.input_counts(); }
    LogFormat format() const { return format_; }

  private:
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
    }

    void end() {
        run_.end_input();
        steps_.reset();
        ended_ = true;
    }

    void event(const RunEvent& event) override {
        // A recovered record is handed on after the others, its channel long gone.
        ready_.push_back(
            api::make_event(event, event.record.recovered ? std::string_view() : sink_.channel()));
    }
    void problem(const Problem& problem) override {
        problems_.push_back({problem.kind, problem.input, place_text(problem.place), problem.what});
    }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return false; }

    std::unique_ptr<ByteSource> source_;
    std::string name_;
    Run run_;
    WithChannel sink_;
    unsigned jobs_ = 1;
    LogFormat format_ = LogFormat::kUnknown;
    std::unique_ptr<SteppedRead> steps_;
    std::deque<Event> ready_;
    Event current_;
    std::vector<LogProblem> problems_;
    bool ended_ = false;
    std::exception_ptr failure_;
};

Log Log::open(const std::string& path, RunOptions options) {
    const std::string name = path == "-" ? "(standard input)" : path;
    std::string why;
    std::unique_ptr<ByteSource> source = open_input(path, why);
    if (!source) throw Error(ProblemKind::kCannotOpen, name, "cannot read", why);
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
const std::vector<LogProblem>& Log::problems() const {
    return reader_->problems();
}
const Counts& Log::counts() const {
    return reader_->counts();
}
LogFormat Log::format() const {
    return reader_->format();
}

}  // namespace zivirozo::logs
