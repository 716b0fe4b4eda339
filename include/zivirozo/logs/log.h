/// @file log.h
/// @brief A log as a range of events, read in the caller's thread:
/// @code
/// for (const zivirozo::logs::Event& event : zivirozo::logs::Log::open("System.evtx"))
///     if (event.decoded()) std::cout << event.decoded()->kind << '\n';
/// @endcode
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/decoded_event.h"
#include "zivirozo/logs/error.h"
#include "zivirozo/logs/export.h"
#include "zivirozo/logs/problem_kind.h"
#include "zivirozo/logs/run.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// A problem that reading a log survived: a damaged record or chunk, a cut
/// end, a note. Its words are the tool's.
struct LogProblem {
    /// What kind of problem it is.
    ProblemKind kind = ProblemKind::kNote;
    /// The input's name.
    std::string input;
    /// Record, chunk, offset, line and column; may be empty.
    std::string place;
    /// What is wrong, in the library's words.
    std::string what;
};

/// One log read as a range of its events, in the order the log holds them.
/// Reading happens as the loop asks for events, a stretch of the file at a
/// time, in the caller's thread: memory does not grow with the log (a stream
/// that cannot seek is read at the first step, its events held until taken).
/// A Log is read once: a second loop goes on where the first stopped.
/// To follow a growing log, open it again with RunOptions::after_record set
/// to the last record_id read: the loop goes on after it. A Log that runs
/// long over a log with many adapter events sets RunOptions::duplicates to
/// kOff when the log holds none twice: the index grows with the events.
/// An exception thrown by the caller's code while reading (a ByteSource's
/// read_at, a StreamSource's function) reaches the caller of the loop: once
/// the events read before it are given, the loop's next step throws it, and
/// the log then ends.
class Log {
  public:
    /// Opens the file at `path` ("-": standard input). Throws Error when it
    /// cannot be read at all (missing, not permitted, empty, no event log).
    static Log open(const std::string& path, RunOptions options = {});
    /// Opens a log from any byte source, named `name` in its problems.
    /// Throws Error as open(path) does, and what `source` throws.
    static Log open(std::unique_ptr<ByteSource> source, std::string name, RunOptions options = {});

    /// Takes over `other`'s reading; `other` is then empty: its begin() is
    /// its end, and nothing else of it may be asked.
    Log(Log&& other) noexcept;
    /// Takes over `other`'s reading.
    Log& operator=(Log&& other) noexcept;
    /// Stops the reading where it is.
    ~Log();

    /// The loop's iterator: an input iterator over the log's events.
    class iterator {
      public:
        /// What it gives.
        using value_type = Event;
        /// As input iterators have one.
        using difference_type = std::ptrdiff_t;
        /// Read once, forward.
        using iterator_concept = std::input_iterator_tag;

        /// An iterator at the end.
        iterator() = default;
        /// The current event.
        const Event& operator*() const;
        /// The current event's fields.
        const Event* operator->() const { return &**this; }
        /// Reads on to the next event.
        iterator& operator++();
        /// Reads on to the next event.
        void operator++(int) { ++*this; }
        /// Whether the log has ended.
        friend bool operator==(const iterator& at, std::default_sentinel_t) {
            return at.log_ == nullptr;
        }

      private:
        friend class Log;
        explicit iterator(Log* log) : log_(log) {}
        Log* log_ = nullptr;
    };

    /// Reads up to the first event not yet given.
    iterator begin();
    /// The end of the log.
    std::default_sentinel_t end() const noexcept { return {}; }

    /// The input's name.
    const std::string& name() const;
    /// Once the loop has ended: what the answer is worth (Outcome).
    Outcome outcome() const;
    /// The problems met so far, in the order met.
    const std::vector<LogProblem>& problems() const;
    /// The counts so far (records read, decoded, skipped, unreadable...);
    /// the input's whole counts once the loop has ended.
    const Counts& counts() const;
    /// The log's format.
    LogFormat format() const;

  private:
    class Reader;
    explicit Log(std::unique_ptr<Reader> reader);
    std::unique_ptr<Reader> reader_;
};

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
