#include "logs/evtx/file_reader.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "logs/evtx/chunk.h"
#include "logs/evtx/file_header.h"
#include "logs/evtx/number_ranges.h"
#include "logs/file_source.h"
#include "logs/threads.h"
#include "logs/walk_steps.h"

namespace zivirozo::logs::evtx {
namespace {

constexpr std::uint64_t kSmallLogChunks = 8;
// The chunks (2 MiB) a thread is worth starting for, by default: on 15 cores,
// of the System logs zivirozo-mklog writes, one of 25 chunks was read fastest
// on one thread, one of 97 on three or four, one of 243 on four to seven.
constexpr std::uint64_t kChunksPerThread = 32;

// Between the chunks and the caller's sink: passes live records on, keeps
// recovered ones for the end, and counts records past the header's last.
class LogSink final : public ForwardingSink {
  public:
    LogSink(RecordSink& sink, const FileHeader& header) : ForwardingSink(sink), header_(header) {}

    void record(const InputRecord& r) override {
        if (r.recovered) {
            // Held back until the log's own records are all known; a copy of
            // one already read is dropped at once.
            if (!live_.contains(r.event.record_number)) recovered_.push_back(r.event);
            return;
        }
        count_live(r.event.record_number);
        sink_.record(r);
    }
    // What record() keeps of a live record that a stage hands on.
    void count_live(std::uint64_t number) {
        live_.add(number);
        if (header_.trusted && number >= header_.next_record) ++past_header_;
    }
    void finish() {
        if (past_header_ > 0) sink_.note({}, past_header_note(past_header_, header_.next_record));
        hand_on_recovered(recovered_, live_, sink_);
    }

  private:
    const FileHeader& header_;
    NumberRanges live_;
    std::vector<LogEvent> recovered_;
    std::uint64_t past_header_ = 0;
};

// What one chunk handed on, kept to be replayed in chunk order. Its live
// records go to the sink's stage, where it gives one; the others' events
// are assigned over those of the chunk it held before, so that after the
// first chunks their strings need no new memory.
class ChunkRecording final : public RecordSink {
  public:
    ChunkRecording(const RecordSink& sink, std::unique_ptr<RecordStage> stage)
        : sink_(sink), stage_(std::move(stage)) {}

    void record(const InputRecord& r) override {
        if (stage_ && !r.recovered) {
            stage_->take(r);
            calls_.push_back({Call::kStaged, r.event.record_number});
            return;
        }
        slot().event = r.event;
        records_[used_].recovered = r.recovered;
        calls_.push_back({Call::kRecord, used_++});
    }
    // The channel is kept with the record and written where the sink wants
    // it when the record is replayed, on the calling thread.
    std::string* channel_out(const LogEvent& event) override {
        // A sink that gives stages takes no channel through them.
        if (stage_ || !sink_.wants_channel(event)) return nullptr;
        slot().channel_read = true;
        return &records_[used_].channel;
    }
    void unreadable(ProblemKind kind, const ProblemPlace& place, std::string_view what) override {
        problems_.push_back({kind, place, std::string(what)});
        calls_.push_back({Call::kProblem, problems_.size() - 1});
    }
    void note(const ProblemPlace& place, std::string_view what) override {
        notes_.push_back({ProblemKind::kNote, place, std::string(what)});
        calls_.push_back({Call::kNote, notes_.size() - 1});
    }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool wants_details(const LogEvent& event) const override { return sink_.wants_details(event); }
    bool wants_source(const LogEvent& event) const override { return sink_.wants_source(event); }
    bool wants_details_text(const LogEvent& event) const override {
        return sink_.wants_details_text(event);
    }
    bool stopped() const override { return false; }
    std::uint64_t after_record() const override { return sink_.after_record(); }

    // Stops where the sink stops, as a chunk read straight into it would.
    void replay(LogSink& sink) {
        for (const Call& call : calls_) {
            if (sink.stopped()) break;
            if (call.kind == Call::kStaged) {
                sink.count_live(call.index);
                stage_->pass();
            } else if (call.kind == Call::kRecord) {
                Record& r = records_[call.at()];
                if (r.channel_read)
                    if (std::string* channel = sink.channel_out(r.event)) *channel = r.channel;
                r.channel_read = false;
                sink.record({r.event, {}, r.recovered});
            } else if (call.kind == Call::kProblem) {
                const Told& told = problems_[call.at()];
                sink.unreadable(told.kind, told.place, told.what);
            } else {
                sink.note(notes_[call.at()].place, notes_[call.at()].what);
            }
        }
        clear();
    }
    // Whether its live records go to the sink's stage.
    bool staged() const { return stage_ != nullptr; }
    // Forgets what the chunk handed on.
    void clear() {
        calls_.clear();
        problems_.clear();
        notes_.clear();
        used_ = 0;
        if (stage_) stage_->clear();
    }

  private:
    struct Record {
        LogEvent event;
        bool recovered = false;
        std::string channel;
        bool channel_read = false;
    };
    // The record the reader is reading, made when first needed.
    Record& slot() {
        if (used_ == records_.size()) records_.emplace_back();
        return records_[used_];
    }
    struct Call {
        enum Kind : std::uint8_t { kRecord, kStaged, kProblem, kNote };
        Kind kind;
        std::uint64_t index;  // a staged record's number
        // Where the call's record or problem is kept, for the other kinds.
        std::size_t at() const { return static_cast<std::size_t>(index); }
    };

    const RecordSink& sink_;
    std::unique_ptr<RecordStage> stage_;
    std::vector<Call> calls_;
    std::vector<Record> records_;
    std::size_t used_ = 0;
    struct Told {
        ProblemKind kind;
        ProblemPlace place;
        std::string what;
    };
    std::vector<Told> problems_;
    std::vector<Told> notes_;
};

class FileReader {
  public:
    FileReader(ByteSource& input, RecordSink& sink)
        : input_(input), sink_(sink), log_(sink, header_) {}

    // Reads the header on the first call, then, on the calling thread, the
    // chunks that start before `limit`; false once the input has ended, the
    // header could not be read or the sink stopped.
    bool walk_before(std::uint64_t limit) { return start() && read_in_order(limit); }

    // Reads the rest, on `jobs` threads where that pays, then tells what the
    // end of the chunks brought and hands on the records held for the end.
    void finish(unsigned jobs) {
        if (!start()) return;
        // A log of a few chunks is read before threads would have started.
        const auto size = input_.size();
        const bool small = size && *size < kFileHeaderBlock + kSmallLogChunks * kChunkSize;
        if (jobs <= 1 || !ZIVIROZO_THREADS || small)
            read_in_order(FileWalk::kNoLimit);
        else
            read_in_parallel(jobs);
        headed_ = false;  // nothing more to read or tell
        tell_ending();
        if (sink_.stopped()) return;
        if (header_.trusted && whole_chunks_ < header_.chunks && !cut_)
            sink_.unreadable(ProblemKind::kTruncated, ProblemPlace::named(PlacePart::kFile),
                             "the header counts " + std::to_string(header_.chunks) +
                                 " chunks, the file holds " + std::to_string(whole_chunks_) +
                                 " (truncated)");
        log_.finish();
    }

    std::uint64_t position() const { return started_ ? next_offset() : 0; }

  private:
    // Reads the header once; false when no chunks can follow it.
    bool start() {
        if (!started_) {
            started_ = true;
            headed_ = read_header();
        }
        return headed_;
    }

    bool read_header() {
        std::vector<std::uint8_t> block(kFileHeaderBlock);
        block.resize(input_.read_at(0, block));
        if (read_error(0, block.size(), kFileHeaderBlock)) return false;
        std::string problem;
        header_ = read_file_header(block, problem);
        if (!problem.empty())
            sink_.unreadable(ProblemKind::kDamagedHeader,
                             ProblemPlace::named(PlacePart::kFileHeader), problem);
        if (block.size() < kFileHeaderBlock) return false;
        if (header_.dirty)
            sink_.note({},
                       "the log was not closed cleanly (its header is marked dirty); its chunks "
                       "are read as far as the file reaches");
        return true;
    }

    std::uint64_t next_offset() const { return kFileHeaderBlock + chunks_ * kChunkSize; }

    // Reads a chunk next_chunk gave: empty bytes stand for a chunk held back
    // as unused space, which a chunk of the log after it shows to be damage.
    static void read_one(ChunkReader& reader, std::span<const std::uint8_t> bytes,
                         const ChunkPlace& place, RecordSink& sink, bool as_recovered) {
        if (bytes.empty())
            sink.unreadable(ProblemKind::kDamagedChunk, chunk_at(place), kNoChunkSignature);
        else
            reader.read(bytes, place, sink, as_recovered);
    }

    // A dirty log's file reaches past the chunks it has written, and that
    // space need not be zeroed: past the header's count, chunks with no
    // signature are held back. A chunk of the log after them makes them
    // damage, given in their place; at the end of the file they are the
    // space the log had not used yet, and nothing was lost.
    bool unused_space(std::span<const std::uint8_t> bytes, const ChunkPlace& place) const {
        return header_.trusted && header_.dirty && place.number >= header_.chunks &&
               bytes.size() == kChunkSize && !has_chunk_signature(bytes);
    }

    enum class Next : std::uint8_t { kChunk, kLimit, kEnd };

    // The next chunk to read, in file order: kLimit when it starts at
    // `limit` or later, kEnd at the end of the input. Held chunks stay held
    // across a limit: only the chunk after them, or the end, tells what
    // they are.
    Next next_chunk(std::vector<std::uint8_t>& bytes, ChunkPlace& place,
                    std::uint64_t limit = FileWalk::kNoLimit) {
        if (releasing_) {
            while (released_ < held_.size()) {
                const Held& held = held_[released_++];
                if (held.blank) continue;  // read, it would say nothing
                place = held.place;
                bytes.clear();
                return Next::kChunk;
            }
            held_.clear();
            releasing_ = false;
            bytes.swap(stash_);
            place = stash_place_;
            return Next::kChunk;
        }
        for (;;) {
            if (!ended_ && next_offset() >= limit) return Next::kLimit;
            if (!read_next_chunk(bytes, place)) break;
            if (unused_space(bytes, place)) {
                held_.push_back({place, all_zero(bytes)});
                continue;
            }
            if (held_.empty()) return Next::kChunk;
            stash_.swap(bytes);
            stash_place_ = place;
            releasing_ = true;
            released_ = 0;
            return next_chunk(bytes, place, limit);
        }
        std::size_t unused = 0;
        for (const Held& held : held_) unused += held.blank ? 0 : 1;
        // Named as the range held, blank chunks among them.
        const std::size_t after = held_.size() - 1;
        if (unused > 0)
            ending_.push_back(
                {{},
                 chunk_name(held_.front().place) +
                     (after == 0 ? std::string(" holds")
                                 : " and the " + std::to_string(after) +
                                       (after == 1 ? " chunk" : " chunks") + " after it hold") +
                     " no chunk: space the log had not used yet"});
        held_.clear();
        return Next::kEnd;
    }

    // Whether the next chunk's place can be given before its bytes are
    // read: nothing is held back, and its bytes could not be unused space.
    bool claimable() const {
        return !ended_ && !releasing_ && held_.empty() &&
               !(header_.trusted && header_.dirty && chunks_ >= header_.chunks);
    }

    // Gives the next chunk's place and the bytes the file holds of it, as
    // read_next_chunk would, its bytes to be read later by the caller (from
    // an input of known size). A read that falls short of them is settled
    // in the chunk's turn by settle_short_read.
    Next claim_chunk(ChunkPlace& place, std::size_t& bytes) {
        const std::uint64_t total = input_.size().value_or(0);
        place = {chunks_, next_offset()};
        if (place.file_offset >= total) {
            ended_ = true;
            return Next::kEnd;
        }
        bytes = static_cast<std::size_t>(
            std::min<std::uint64_t>(kChunkSize, total - place.file_offset));
        if (bytes < kChunkSize) {
            ended_ = true;
            cut_ = true;
        } else {
            ++whole_chunks_;
        }
        ++chunks_;
        read_end_ = place.file_offset + bytes;
        return Next::kChunk;
    }

    // A claimed chunk whose read gave `got` bytes, fewer than claimed: the
    // chunks end there, as reading them in order would have found (the
    // chunks before it were whole, what was found after it is forgotten).
    // True when its bytes are still read, as a cut chunk.
    bool settle_short_read(const ChunkPlace& place, std::size_t got, const std::string& error) {
        chunks_ = place.number;
        whole_chunks_ = place.number;
        ended_ = true;
        cut_ = false;
        held_.clear();
        releasing_ = false;
        ending_.clear();
        if (!error.empty()) {
            ending_.push_back({ProblemPlace::at_offset(place.file_offset + got), error, true});
            return false;
        }
        if (got == 0) return false;
        ++chunks_;
        cut_ = true;
        read_end_ = place.file_offset + got;
        return true;
    }

    // Reads the next chunk's bytes; false at the end of the input.
    bool read_next_chunk(std::vector<std::uint8_t>& bytes, ChunkPlace& place) {
        if (ended_) return false;
        place = {chunks_, next_offset()};
        bytes.resize(kChunkSize);
        bytes.resize(input_.read_at(place.file_offset, bytes));
        if (read_error(place.file_offset, bytes.size(), kChunkSize) || bytes.empty()) {
            ended_ = true;
            return false;
        }
        if (bytes.size() < kChunkSize) {
            ended_ = true;
            cut_ = true;
        } else {
            ++whole_chunks_;
        }
        ++chunks_;
        read_end_ = place.file_offset + bytes.size();
        if (const auto total = input_.size(); total && !quiet_progress_)
            sink_.progress(read_end_, *total);
        return true;
    }

    // Tells the error at once when reading the header, and at the end of
    // the chunks (see tell_ending) when reading them.
    bool read_error(std::uint64_t offset, std::size_t got, std::size_t wanted) {
        if (got == wanted || input_.error().empty()) return false;
        if (offset == 0)
            sink_.unreadable(ProblemKind::kReadError, ProblemPlace::at_offset(offset + got),
                             input_.error());
        else
            ending_.push_back({ProblemPlace::at_offset(offset + got), input_.error(), true});
        ended_ = true;
        return true;
    }

    // What the end of the chunks brought (a read error, the space the log
    // had not used), told once every chunk's records are handed on: with
    // threads, the chunks are found a batch ahead of their records.
    void tell_ending() {
        for (const Ending& e : ending_) {
            if (!e.problem)
                sink_.note({}, e.what);
            else
                sink_.unreadable(ProblemKind::kReadError, e.where, e.what);
        }
        ending_.clear();
    }

    // Past the count of a clean header, chunks hold records the log has
    // dropped: they are read as recovered. A dirty header's count lags
    // behind the chunks the log still writes to.
    bool past_count(const ChunkPlace& place) const {
        return header_.trusted && !header_.dirty && place.number >= header_.chunks;
    }

    // On the calling thread, the chunks that start before `limit`; false
    // once the input has ended or the sink stopped.
    bool read_in_order(std::uint64_t limit) {
        while (!sink_.stopped()) {
            const Next next = next_chunk(bytes_, place_, limit);
            if (next == Next::kLimit) return true;
            if (next == Next::kEnd) return false;
            read_one(chunk_reader_, bytes_, place_, log_, past_count(place_));
        }
        return false;
    }

#if ZIVIROZO_THREADS
    // One chunk on its way: its bytes, and what reading them handed on,
    // kept until its turn comes.
    struct Slot {
        explicit Slot(RecordSink& sink) : recording(sink, sink.record_stage()) {}
        std::vector<std::uint8_t> bytes;
        ChunkPlace place;
        std::uint64_t read_end = 0;  // how far the file was read with it
        // The bytes claimed of it, read by the thread that reads its
        // records (none when they were read with its place), and how many
        // that read gave, with why it fell short.
        std::size_t claimed = 0;
        std::size_t got = 0;
        std::string error;
        ChunkRecording recording;
        std::exception_ptr failed;  // what reading its records threw
    };

    // A few chunks in file order, taken together by one thread.
    static constexpr std::size_t kRangeChunks = 4;
    struct Range {
        explicit Range(RecordSink& sink) {
            for (std::size_t i = 0; i < kRangeChunks; ++i)
                slots.push_back(std::make_unique<Slot>(sink));
        }
        enum State : std::uint8_t { kFree, kFilling, kFilled, kReading, kRead };
        std::vector<std::unique_ptr<Slot>> slots;
        std::size_t count = 0;     // chunks in it
        std::uint64_t number = 0;  // its turn, in file order
        State state = kFree;       // under the pipeline's lock
    };

    // A thread's ranges, one read while the one before waits for its
    // turn, and its reader of chunks (apart from the other threads', whose
    // memory it shares no line of).
    struct Lane {
        explicit Lane(RecordSink& sink) : ranges{Range(sink), Range(sink)} {}
        Range ranges[2];
        ChunkReader reader;
    };

    // The chunks go in ranges of a few to the threads, the calling thread
    // among them, and each thread reads the records of its ranges and, when
    // their turn comes, hands them on itself: what it wrote of them never
    // passes through another core. A range's bytes are read by the thread
    // that reads its records, so that they are first touched in its own
    // cache, where the source is ours to read from any thread (a file,
    // bytes in memory: one thread at a time, in file order, under the lock);
    // another source (a stream, a caller's) is read on the calling thread
    // alone. Where the sink gives no stage, its records and problems reach
    // it on the calling thread alone too. The threads start once, for the
    // whole file; the lock is taken a few times per range, never per record.
    class Pipeline {
      public:
        Pipeline(FileReader& file, unsigned jobs)
            : file_(file),
              threads_read_(any_thread_reads(file.input_)),
              shared_file_(FileSource::kSharedReads ? dynamic_cast<FileSource*>(&file.input_)
                                                    : nullptr),
              memory_(dynamic_cast<MemorySource*>(&file.input_)) {
            for (unsigned t = 0; t < jobs; ++t)
                lanes_.push_back(std::make_unique<Lane>(file.sink_));
            owners_hand_on_ = lanes_[0]->ranges[0].slots[0]->recording.staged();
            file_.quiet_progress_ = true;
            for (unsigned t = 1; t < jobs; ++t)
                threads_.emplace_back([this, t] { work(*lanes_[t], false); });
        }
        ~Pipeline() {
            {
                const std::lock_guard lock(mutex_);
                ended_ = true;
                closing_ = true;
            }
            changed_.notify_all();
            for (std::thread& thread : threads_) thread.join();
            file_.quiet_progress_ = false;
        }

        void run() {
            work(*lanes_[0], true);
            if (failed_) std::rethrow_exception(failed_);
        }

      private:
        static bool any_thread_reads(ByteSource& input) {
            return dynamic_cast<FileSource*>(&input) || dynamic_cast<MemorySource*>(&input);
        }
        // Whether a chunk's bytes can be read outside the file's lock.
        bool reads_apart() const { return shared_file_ != nullptr || memory_ != nullptr; }

        void work(Lane& lane, bool calling) {
            std::unique_lock lock(mutex_);
            for (;;) {
                if (Range* range = to_hand_on(lane, calling)) {
                    hand_on(*range, lock);
                    continue;
                }
                if (Range* range = to_fill(lane, calling)) {
                    fill(*range, lock);
                    continue;
                }
                if (Range* range = to_read(lane)) {
                    range->state = Range::kReading;
                    lock.unlock();
                    for (std::size_t i = 0; i < range->count; ++i)
                        read_records(*range->slots[i], lane.reader);
                    lock.lock();
                    range->state = Range::kRead;
                    changed_.notify_all();
                    continue;
                }
                if (finished(lane, calling)) return;
                changed_.wait(lock);
            }
        }

        // Whether this thread's part is over: nothing left to read, and
        // nothing of its own (of any, for the calling thread) to hand on.
        bool finished(const Lane& lane, bool calling) const {
            if (closing_) return true;
            if (!ended_) return false;
            if (calling) {
                for (const auto& other : lanes_)
                    for (const Range& range : other->ranges)
                        if (range.state != Range::kFree) return false;
                return true;
            }
            for (const Range& range : lane.ranges)
                if (range.state != Range::kFree && (owners_hand_on_ || range.state != Range::kRead))
                    return false;
            return true;
        }

        // The range whose turn has come, read, that this thread hands on.
        Range* to_hand_on(Lane& lane, bool calling) {
            if (owners_hand_on_) return turn_in(lane);
            if (!calling) return nullptr;
            for (auto& other : lanes_)
                if (Range* range = turn_in(*other)) return range;
            return nullptr;
        }
        Range* turn_in(Lane& lane) {
            for (Range& range : lane.ranges)
                if (range.state == Range::kRead && range.number == handed_) return &range;
            return nullptr;
        }

        // A free range to fill with the next chunks: this thread's own where
        // every thread reads, any thread's for the calling thread otherwise.
        Range* to_fill(Lane& lane, bool calling) {
            if (ended_) return nullptr;
            if (threads_read_) return free_in(lane);
            if (!calling) return nullptr;
            for (std::size_t n = 0; n < lanes_.size(); ++n) {
                Lane& next = *lanes_[(fill_lane_ + n) % lanes_.size()];
                if (Range* range = free_in(next)) {
                    fill_lane_ = (fill_lane_ + n + 1) % lanes_.size();
                    return range;
                }
            }
            return nullptr;
        }
        static Range* free_in(Lane& lane) {
            // The older one first: the ranges of a lane are read in turn.
            for (Range& range : lane.ranges)
                if (range.state == Range::kFree) return &range;
            return nullptr;
        }
        static Range* to_read(Lane& lane) {
            Range* found = nullptr;
            for (Range& range : lane.ranges)
                if (range.state == Range::kFilled && (!found || range.number < found->number))
                    found = &range;
            return found;
        }

        // Gives `range` the next chunks with the pipeline's lock let go.
        // Under the file's own lock, in file order, their places are claimed
        // (their bytes read later by the thread that reads their records,
        // several threads at once) where the input allows and nothing is
        // held back; otherwise their bytes are read there, one thread at a
        // time. The other threads go on meanwhile.
        void fill(Range& range, std::unique_lock<std::mutex>& lock) {
            range.state = Range::kFilling;
            lock.unlock();
            bool ended = false;
            std::exception_ptr failed;
            {
                const std::lock_guard reading(reading_);
                range.count = 0;
                while (range.count < kRangeChunks) {
                    Slot& s = *range.slots[range.count];
                    Next next = Next::kEnd;
                    s.claimed = 0;
                    try {
                        next = reads_apart() && file_.claimable()
                                   ? file_.claim_chunk(s.place, s.claimed)
                                   : file_.next_chunk(s.bytes, s.place);
                    } catch (...) {
                        failed = std::current_exception();
                    }
                    if (next != Next::kChunk) {
                        ended = true;
                        break;
                    }
                    s.read_end = file_.read_end_;
                    ++range.count;
                }
                if (range.count > 0) range.number = filled_++;
            }
            lock.lock();
            if (failed) fail(failed);
            if (ended) ended_ = true;
            range.state = range.count > 0 ? Range::kFilled : Range::kFree;
            if (!threads_read_ || ended) changed_.notify_all();
        }

        // Reads a claimed chunk's bytes; false when they fell short of the
        // claim.
        bool read_claimed(Slot& s) const {
            if (s.claimed == 0) return true;
            s.bytes.resize(s.claimed);
            s.error.clear();
            s.got = shared_file_ ? shared_file_->read_shared(s.place.file_offset, s.bytes, s.error)
                                 : memory_->read_at(s.place.file_offset, s.bytes);
            s.bytes.resize(s.got);
            return s.got == s.claimed;
        }

        // Reads a chunk's bytes where they were claimed, and its records; a
        // chunk that read short is settled in its turn.
        void read_records(Slot& s, ChunkReader& reader) const {
            try {
                if (!read_claimed(s)) return;
                read_one(reader, s.bytes, s.place, s.recording, file_.past_count(s.place));
            } catch (...) {
                s.failed = std::current_exception();
                s.claimed = 0;  // what failed is told, not settled
            }
        }

        // Hands the range on with the lock let go: no other range's turn
        // comes meanwhile.
        void hand_on(Range& range, std::unique_lock<std::mutex>& lock) {
            const bool dropped = failed_ != nullptr;
            lock.unlock();
            std::exception_ptr failed;
            bool settled = false;
            for (std::size_t i = 0; i < range.count; ++i) {
                Slot& s = *range.slots[i];
                if (dropped || failed || file_.sink_.stopped() || s.place.number >= chunks_end_) {
                    s.recording.clear();
                    continue;
                }
                if (s.claimed != 0 && s.got != s.claimed) {
                    settled = true;
                    if (!settle(s)) continue;
                }
                try {
                    if (s.failed) std::rethrow_exception(std::exchange(s.failed, nullptr));
                    if (const auto total = file_.input_.size(); total && s.read_end > told_) {
                        told_ = s.read_end;
                        file_.sink_.progress(told_, *total);
                    }
                    s.recording.replay(file_.log_);
                } catch (...) {
                    failed = std::current_exception();
                    s.recording.clear();
                }
            }
            const bool stopped = file_.sink_.stopped();
            lock.lock();
            if (failed) fail(failed);
            if (stopped || settled) ended_ = true;
            range.state = Range::kFree;
            ++handed_;
            changed_.notify_all();
        }

        // A chunk whose read fell short, in its turn: the chunks end with
        // it (its bytes read as a cut chunk, when there are any and no read
        // failed) or before it. False when it is dropped.
        bool settle(Slot& s) {
            bool cut = false;
            {
                const std::lock_guard reading(reading_);
                cut = file_.settle_short_read(s.place, s.got, s.error);
            }
            chunks_end_ = s.place.number + (cut ? 1 : 0);
            s.recording.clear();
            if (!cut) return false;
            s.claimed = 0;
            s.read_end = s.place.file_offset + s.got;
            read_records(s, settle_reader_);
            return true;
        }

        // The first failure ends the reading; what was read is dropped.
        void fail(std::exception_ptr failed) {
            if (!failed_) failed_ = std::move(failed);
            ended_ = true;
        }

        FileReader& file_;
        const bool threads_read_;
        // The input, where chunks' bytes are read outside the file's lock.
        const FileSource* const shared_file_;
        MemorySource* const memory_;
        bool owners_hand_on_ =
            false;  // the sink gives stages: ranges are handed on by their thread
        std::vector<std::unique_ptr<Lane>> lanes_;  // one per thread, the calling thread's first
        std::mutex mutex_;
        std::condition_variable changed_;
        // The file's: held while chunks are read, with filled_.
        std::mutex reading_;
        // Ranges numbered in file order: filled, and handed on.
        std::uint64_t filled_ = 0;
        std::uint64_t handed_ = 0;
        std::size_t fill_lane_ = 0;
        bool ended_ = false;  // no chunk is left to read, the sink stopped or reading failed
        bool closing_ = false;
        std::uint64_t told_ = 0;  // the progress told
        // The chunks from this one on are dropped: a read before them fell
        // short. Set and read by the thread whose turn it is.
        std::uint64_t chunks_end_ = UINT64_MAX;
        ChunkReader settle_reader_;  // reads a cut chunk found in its turn
        std::exception_ptr failed_;  // what reading or handing on threw first
        std::vector<std::thread> threads_;
    };

    void read_in_parallel(unsigned jobs) {
        Pipeline(*this, jobs).run();
    }
#else
    void read_in_parallel(unsigned) {}
#endif

    ByteSource& input_;
    RecordSink& sink_;
    FileHeader header_;
    LogSink log_;
    bool started_ = false;
    bool headed_ = false;  // the header was read, and the chunks not all told
    // The chunk being read on the calling thread, and its reader.
    std::vector<std::uint8_t> bytes_;
    ChunkPlace place_;
    ChunkReader chunk_reader_;
    std::uint64_t chunks_ = 0;
    std::uint64_t whole_chunks_ = 0;
    // Where the last chunk read ended; with threads, its progress is told
    // when its records are handed on.
    std::uint64_t read_end_ = 0;
    bool quiet_progress_ = false;
    bool ended_ = false;
    bool cut_ = false;
    // Chunks held back as unused space, and the chunk read after them.
    struct Held {
        ChunkPlace place;
        bool blank;
    };
    std::vector<Held> held_;
    std::size_t released_ = 0;
    bool releasing_ = false;
    std::vector<std::uint8_t> stash_;
    ChunkPlace stash_place_;
    // A problem (with its place) or a note (without), told after the chunks.
    struct Ending {
        ProblemPlace where;
        std::string what;
        bool problem = false;  // a read error; otherwise a note
    };
    std::vector<Ending> ending_;
};

}  // namespace

unsigned default_jobs(std::optional<std::uint64_t> size) {
#if ZIVIROZO_THREADS
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
#else
    const unsigned cores = 1;
#endif
    if (!size) return cores;
    const std::uint64_t shares = *size / (kChunksPerThread * kChunkSize);
    return static_cast<unsigned>(std::clamp<std::uint64_t>(shares, 1, cores));
}

static_assert(FileWalk::kStepOverhang == kChunkSize);
static_assert(FileWalk::kHeadBytes == kFileHeaderBlock);

class FileWalk::Reader final : public FileReader {
  public:
    using FileReader::FileReader;
};

FileWalk::FileWalk(ByteSource& input, RecordSink& sink)
    : reader_(std::make_unique<Reader>(input, sink)) {}

FileWalk::~FileWalk() = default;

bool FileWalk::walk_before(std::uint64_t limit) {
    return reader_->walk_before(limit);
}

void FileWalk::finish() {
    reader_->finish(1);
}

std::uint64_t FileWalk::position() const {
    return reader_->position();
}

void read(ByteSource& input, RecordSink& sink, unsigned jobs) {
    FileReader(input, sink).finish(jobs);
}

std::unique_ptr<SteppedRead> read_in_steps(ByteSource& input, RecordSink& sink,
                                           std::uint64_t step_bytes) {
    return walk_steps<FileWalk>(LogFormat::kEvtx, input, sink, step_bytes);
}

}  // namespace zivirozo::logs::evtx
