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
#include "zivirozo/logs/problem.h"
#include "zivirozo/logs/problem_kind.h"
#include "zivirozo/logs/run.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// A problem that reading a log survived (a damaged record or chunk, a cut
/// end, a note): the library's one Problem, its place as numbers (a record's
/// number, a chunk's index and offset), worded as the tool words it by
/// problem_text().
using LogProblem = Problem;

/// One log read as a range of its events, in the order the log holds them.
/// Reading happens as the loop asks for events, a stretch of the file at a
/// time, in the caller's thread: memory does not grow with the log (a stream
/// that cannot seek is read at the first step, its events held until taken).
/// With RunOptions::jobs above 1 (or 0, when the default it stands for is),
/// where the toolchain has threads (not the Windows or browser builds, which
/// read in the caller's thread as above), the next stretches are read on
/// threads while the loop takes the events read before, a stream's too: at
/// most a few stretches ahead, the events in the same order.
/// A bundle (gzip, zip, tar: see the tool's bundles) is read as one range of
/// its members' events, member after member in the bundle's order: each
/// Event and Problem names its member, counts() are over the members, and a
/// member that is no log, or the bundle's own damage, is one of problems();
/// a bundle that gave no member ends with outcome() kNotRead. Its members
/// are streams: without read-ahead the bundle is read at the first step.
/// A Log is read once: a second loop goes on where the first stopped.
/// To follow a growing log, open it again with RunOptions::after_record set
/// to the last record_id read: the loop goes on after it. A Log that runs
/// long over a log with many adapter events sets RunOptions::duplicates to
/// kOff when the log holds none twice: the index grows with the events.
/// An exception thrown by the caller's code while reading (a ByteSource's
/// read_at, a StreamSource's function) reaches the caller of the loop: once
/// the events read before it are given, the loop's next step throws it, and
/// the log then ends. Destroying a Log mid-loop stops its reading threads
/// and waits for them.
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
    /// Stops the reading where it is, and waits for its threads.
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
    /// The problems of the stretches read so far, in the order met.
    const std::vector<Problem>& problems() const;
    /// The counts of the stretches read so far (records read, decoded,
    /// skipped, unreadable...); the input's whole counts (a bundle's: over
    /// its members) once the loop has ended.
    const Counts& counts() const;
    /// The log's format; kUnknown for a bundle.
    LogFormat format() const;

  private:
    class Reader;
    explicit Log(std::unique_ptr<Reader> reader);
    std::unique_ptr<Reader> reader_;
};

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
