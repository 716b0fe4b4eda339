/// @file event_stream.h
/// @brief Events pulled one at a time, for programs that ask for the next event
/// rather than being called with it (a generator, an iterator, a queue
/// consumer). The input is read by a Run on a thread of its own, which stays
/// at most a bounded number of events ahead of the caller, so memory does not
/// grow with the log.
#pragma once

#include "zivirozo/logs/export.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/event.h"
#include "zivirozo/logs/run.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// One record the run handed on, holding its own copies.
struct StreamEvent {
    std::string file;        ///< empty for an event given by hand
    LogEvent event;          ///< The event, its own copy.
    bool recovered = false;  ///< Found by the recovery scan.
    std::string decoded_as;  ///< the family an alias decoded it as; empty without one
    bool decoded = false;    ///< Whether the library decoded it.
    std::string text;        ///< the library's text (Windows-1252, CRLF); empty unless decoded
    std::string family;      ///< empty unless decoded
    std::optional<std::string> adapter;  ///< the adapter a decoded event names
    /// The record's channel ("System"), where the run handed one on (see
    /// RunEvent::channel); an EventStream always asks for it.
    std::string channel;

    /// The event as the renderers take it.
    RecordView view() const {
        return {file, event, recovered, decoded_as, family, decoded ? &adapter : nullptr};
    }
};

/// The record `event` as a StreamEvent holds it: its own copies of what the
/// run handed on, and the adapter a decoded event names even where the run
/// did not name it.
StreamEvent stream_event(const RunEvent& event);

/// Makes `copy` what stream_event(event) gives, in the room its strings and
/// vectors already hold: a front that keeps its events' storage from one
/// record to the next allocates little.
void assign_stream_event(StreamEvent& copy, const RunEvent& event);

/// A run's events and problems pulled one at a time, read on a thread of its own.
class EventStream {
  public:
    /// How the run reads the input; by default Run::read_input. A front may
    /// read it otherwise (a bundle, as one input per member).
    using ReadInput = std::function<void(Run& run, std::string_view name, ByteSource& input)>;

    /// Starts reading `input`, named `name`, at once, its run asking for each
    /// record's channel (RunOptions::channels set, whatever `options` say).
    EventStream(RunOptions options, std::unique_ptr<ByteSource> input, std::string name,
                std::size_t ahead = 1024, ReadInput read = {});
    /// Stops the reading (see cancel) and waits for its thread; an exception
    /// the reading ended with and next() did not throw is dropped.
    ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    /// The next event or problem, in the order the run met them; waits for
    /// it. Nothing once the input has been read to its end (or cancelled).
    /// When the caller's code threw on the reading thread (the input's
    /// read_at, a StreamSource's read function, the ReadInput given), the
    /// reading ends there: next() gives what was queued before, then throws
    /// that exception, once, and then gives nothing; counts() holds what was
    /// read before it.
    std::optional<std::variant<StreamEvent, Problem>> next();

    /// Moves the events and problems queued, at most `most` of them, to the
    /// end of `out`, in order; waits as next() does for the first. Returns how
    /// many it moved: 0 once the input has been read to its end (or
    /// cancelled). An exception the reading ended with is thrown as next()
    /// throws it, in place of returning 0. For callers that take events faster than one at a time
    /// (the Python iterator): the reading thread and the caller then meet once
    /// a batch, not once an event.
    std::size_t next_batch(std::vector<std::variant<StreamEvent, Problem>>& out, std::size_t most);

    /// Waits at most `time` until next() would not wait (an event or problem is
    /// queued, or the input has ended); whether it came. For callers that must
    /// look up now and then (a Python iterator, for its signals).
    bool wait_for(std::chrono::milliseconds time);

    /// Asks the reading to stop early; next() then gives what was queued and ends.
    void cancel();

    /// Once next() has given nothing: the input's counts, format and overview
    /// (over every input the read function read).
    const Counts& counts() const;
    /// Once next() has given nothing: the input's format.
    LogFormat format() const;
    /// Once next() has given nothing: the overview.
    const Summary& summary() const;

  private:
    // The queue, its lock and the reading thread, out of sight.
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
