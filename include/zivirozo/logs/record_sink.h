/// @file record_sink.h
/// @brief What the log readers hand on: every record they could read, and every
/// place where they could not.
#pragma once

#include "zivirozo/logs/export.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "zivirozo/logs/event.h"
#include "zivirozo/logs/problem.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// One record a reader hands on.
struct InputRecord {
    const LogEvent& event;  ///< The event read.
    /// The record as the input holds it, when the input holds ANSI records.
    std::span<const std::uint8_t> ansi_record;
    /// Found by the log library's recovery scan: in free space, or after damage.
    bool recovered = false;
};

/// The part of a sink's work on records that needs nothing of the records
/// before them, done on the thread that read them: a reader that reads
/// stretches of an input on threads of its own hands each stretch's records
/// to a stage of its own there, then, in the input's order, has the stage
/// hand them on (pass()).
class RecordStage {
  public:
    virtual ~RecordStage() = default;
    /// Takes a record of the stretch, on the reading thread. Only one thread
    /// uses a stage at a time.
    virtual void take(const InputRecord& record) = 0;
    /// Hands on the next record taken, to the sink that made the stage:
    /// every record taken is passed once, in turn, by one thread at a time.
    virtual void pass() = 0;
    /// Forgets what was taken, once all of it was passed (or is not wanted).
    virtual void clear() = 0;
};

/// What the readers hand their records, damage and progress to.
class RecordSink {
  public:
    virtual ~RecordSink() = default;
    virtual void record(const InputRecord& record) = 0;  ///< A record read.
    /// Something could not be read: a problem of `kind` (a damage kind, or a
    /// not-read kind when the reader refused the input before any record) at
    /// `place`, and reading goes on.
    virtual void unreadable(ProblemKind kind, const ProblemPlace& place, std::string_view what) = 0;
    /// Worth telling, but nothing of the log was lost (a problem of kind kNote).
    virtual void note(const ProblemPlace& place, std::string_view what) = 0;
    /// `done` of `total` bytes read (total 0 when unknown).
    virtual void progress(std::uint64_t done, std::uint64_t total) = 0;
    /// Whether the rest of the event (type, names, strings, data section) is
    /// needed, asked once its number, times, source and event ID are read.
    /// Readers for which the rest costs much leave it empty when it is not.
    /// Readers that parse on several threads call it from those threads, at
    /// the same time: it must be safe to call concurrently (read only state
    /// that does not change while a reader runs).
    virtual bool wants_details(const LogEvent& event) const = 0;
    /// Whether the record's source is needed, asked once its number, times
    /// and event ID are read (before wants_details, under the same rules): a
    /// sink that only counts the records it will not show lets a reader for
    /// which the source costs much leave it empty, and the rest with it.
    virtual bool wants_source(const LogEvent&) const { return true; }
    /// Whether the details' text is needed, asked once wants_details said
    /// yes (under the same rules): a sink that shows the record by its header
    /// alone lets a reader check the details as it reads them, so that what
    /// cannot be read is said as ever, without building their strings.
    virtual bool wants_details_text(const LogEvent&) const { return true; }
    /// Where the record's channel ("System") goes, for a sink that wants it:
    /// asked once wants_details said yes, by readers of logs that name one
    /// (.evtx, XML exports), which then write it there before handing the
    /// record on. By default nowhere, so that they do not build its text for
    /// a sink that shows none. Readers that parse on several threads ask
    /// wants_channel() there instead, and write the channel through
    /// channel_out() on the calling thread before handing the record on.
    virtual std::string* channel_out(const LogEvent&) { return nullptr; }
    /// Whether channel_out() gives a place for the record's channel, asked
    /// under wants_details' rules (from several threads at once).
    virtual bool wants_channel(const LogEvent&) const { return false; }
    /// True once the output has failed: readers stop early.
    virtual bool stopped() const = 0;
    /// A stage for one stretch of the input read on another thread (see
    /// RecordStage), made on the calling thread. A sink that gives stages
    /// may have everything of an input handed to it (passes, problems,
    /// notes, progress, stopped()) on the reading threads, one thread at a
    /// time and in the input's order. None (the default): the reader keeps
    /// the records itself and hands everything to the sink on the calling
    /// thread. A ForwardingSink makes none, so that no record passes it by.
    virtual std::unique_ptr<RecordStage> record_stage() { return nullptr; }
    /// Records whose number is at most this are not wanted: a reader may pass
    /// over a stretch that it knows, checked, to hold none after it. 0: all wanted.
    virtual std::uint64_t after_record() const { return 0; }
};

/// Hands everything on to another sink; a reader's own sink between it and
/// the caller's overrides only what it changes.
class ForwardingSink : public RecordSink {
  public:
    /// Hands everything on to `sink`.
    explicit ForwardingSink(RecordSink& sink) : sink_(sink) {}
    /// Hands `record` on.
    void record(const InputRecord& record) override { sink_.record(record); }
    void unreadable(ProblemKind kind, const ProblemPlace& place, std::string_view what) override {
        sink_.unreadable(kind, place, what);
    }
    void note(const ProblemPlace& place, std::string_view what) override {
        sink_.note(place, what);
    }
    /// Hands the progress on.
    void progress(std::uint64_t done, std::uint64_t total) override { sink_.progress(done, total); }
    bool wants_details(const LogEvent& event) const override { return sink_.wants_details(event); }
    bool wants_source(const LogEvent& event) const override { return sink_.wants_source(event); }
    bool wants_details_text(const LogEvent& event) const override {
        return sink_.wants_details_text(event);
    }
    /// Asks the sink it hands on to.
    std::string* channel_out(const LogEvent& event) override { return sink_.channel_out(event); }
    /// Asks the sink it hands on to.
    bool wants_channel(const LogEvent& event) const override { return sink_.wants_channel(event); }
    bool stopped() const override { return sink_.stopped(); }
    /// Hands the question on.
    std::uint64_t after_record() const override { return sink_.after_record(); }

  protected:
    RecordSink& sink_;  ///< The sink everything goes on to.
};

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
