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
#include "logs/walk_steps.h"

// Toolchains without threads (mingw-w64's win32 thread model, the browser
// build without pthreads) read every chunk on the calling thread: the sink
// sees the same sequence either way.
#if (defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)) || \
    (defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__))
#define ZIVIROZO_EVTX_THREADS 0
#else
#define ZIVIROZO_EVTX_THREADS 1
#endif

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
        if (used_ == records_.size()) records_.emplace_back();
        records_[used_].event = r.event;
        records_[used_].recovered = r.recovered;
        calls_.push_back({Call::kRecord, used_++});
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

    void replay(LogSink& sink) {
        for (const Call& call : calls_) {
            if (call.kind == Call::kStaged) {
                sink.count_live(call.index);
                stage_->pass();
            } else if (call.kind == Call::kRecord) {
                const Record& r = records_[call.index];
                sink.record({r.event, {}, r.recovered});
            } else if (call.kind == Call::kProblem) {
                const Told& told = problems_[call.index];
                sink.unreadable(told.kind, told.place, told.what);
            } else {
                sink.note(notes_[call.index].place, notes_[call.index].what);
            }
        }
        clear();
    }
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
    };
    struct Call {
        enum Kind : std::uint8_t { kRecord, kStaged, kProblem, kNote };
        Kind kind;
        std::uint64_t index;  // a staged record's number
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
        if (jobs <= 1 || !ZIVIROZO_EVTX_THREADS || small)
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

#if ZIVIROZO_EVTX_THREADS
    // One chunk on its way: its bytes, and what reading them handed on,
    // kept until its turn comes.
    struct Slot {
        explicit Slot(RecordSink& sink) : recording(sink, sink.record_stage()) {}
        std::vector<std::uint8_t> bytes;
        ChunkPlace place;
        std::uint64_t read_end = 0;  // how far the file was read with it
        ChunkRecording recording;
        std::exception_ptr failed;  // what reading it threw
        bool done = false;          // under the pipeline's lock
    };

    // The chunks go through a ring of slots a fixed number ahead of the one
    // whose turn it is, taken in file order by the threads and the calling
    // thread alike, and handed on by the calling thread in turn. The thread
    // that reads a chunk's records reads its bytes too, so that they are
    // first touched in its own cache, where the source is ours to read from
    // any thread (a file, bytes in memory: one at a time, under the lock);
    // another source (a stream, a caller's) is read on the calling thread
    // alone. The threads start once, for the whole file; the lock is taken
    // once per chunk, never per record.
    class Pipeline {
      public:
        Pipeline(FileReader& file, unsigned jobs)
            : file_(file), threads_read_(any_thread_reads(file.input_)), readers_(jobs) {
            const std::size_t slots = kSlotsPerJob * std::size_t{jobs};
            for (std::size_t i = 0; i < slots; ++i)
                slots_.push_back(std::make_unique<Slot>(file.sink_));
            file_.quiet_progress_ = true;
            for (unsigned t = 1; t < jobs; ++t) threads_.emplace_back([this, t] { work(t); });
        }
        ~Pipeline() {
            {
                const std::lock_guard lock(mutex_);
                closing_ = true;
            }
            posted_.notify_all();
            for (std::thread& thread : threads_) thread.join();
            file_.quiet_progress_ = false;
        }

        void run() {
            for (;;) {
                if (!threads_read_) fill();
                std::unique_lock lock(mutex_);
                if (handed_ == taken_ && !can_read()) break;
                Slot& head = slot(handed_);
                if (handed_ < taken_ && head.done) {
                    lock.unlock();
                    hand_on(head);
                    lock.lock();
                    ++handed_;
                    if (file_.sink_.stopped()) ended_ = true;
                    // Threads that wait for room are woken once there is room
                    // for several chunks, not at every chunk.
                    if (idle_ > 0 && (ended_ || read_ - handed_ <= slots_.size() / 2))
                        posted_.notify_all();
                    continue;
                }
                if (Slot* own = take(lock)) {
                    read_slot(*own, readers_[0], lock);
                    continue;
                }
                if (handed_ == taken_) continue;  // the next chunk is the calling thread's to read
                waiting_ = true;
                done_.wait(lock, [&] { return head.done; });
                waiting_ = false;
            }
            if (failed_) std::rethrow_exception(failed_);
        }

      private:
        static constexpr std::size_t kSlotsPerJob = 4;

        static bool any_thread_reads(ByteSource& input) {
            return dynamic_cast<FileSource*>(&input) || dynamic_cast<MemorySource*>(&input);
        }

        Slot& slot(std::uint64_t n) { return *slots_[n % slots_.size()]; }
        bool room() const { return read_ - handed_ < slots_.size(); }
        // Whether a chunk may still be read now or later.
        bool can_read() const { return !ended_ || taken_ < read_; }

        // Reads the next chunk's bytes into the slot after the last; false
        // at the end of the input. With the pipeline's lock held, or on the
        // calling thread when only it reads.
        bool read_next(Slot& s) {
            try {
                if (file_.next_chunk(s.bytes, s.place) != Next::kChunk) return false;
            } catch (...) {
                failed_ = std::current_exception();
                return false;
            }
            s.read_end = file_.read_end_;
            s.done = false;
            return true;
        }

        // On the calling thread, when only it reads: fills the free slots.
        void fill() {
            std::uint64_t read;
            bool ended;
            {
                const std::lock_guard lock(mutex_);
                read = read_;
                ended = ended_;
            }
            std::uint64_t room_end = handed_ + slots_.size();
            while (!ended && read < room_end) {
                if (!read_next(slot(read))) {
                    ended = true;
                    break;
                }
                ++read;
            }
            const std::lock_guard lock(mutex_);
            if (read == read_ && ended == ended_) return;
            read_ = read;
            ended_ = ended_ || ended;
            if (idle_ > 0) posted_.notify_all();
        }

        // The next chunk to read the records of, its bytes read first where
        // any thread reads them; none when none is ready. Under the lock.
        Slot* take(std::unique_lock<std::mutex>& lock) {
            (void)lock;
            if (taken_ < read_) return &slot(taken_++);
            if (!threads_read_ || ended_ || !room()) return nullptr;
            Slot& s = slot(read_);
            if (!read_next(s)) {
                ended_ = true;
                if (waiting_) done_.notify_one();
                return nullptr;
            }
            ++read_;
            ++taken_;
            return &s;
        }

        // Reads a taken chunk's records with the lock let go meanwhile.
        void read_slot(Slot& s, ChunkReader& reader, std::unique_lock<std::mutex>& lock) {
            lock.unlock();
            try {
                read_one(reader, s.bytes, s.place, s.recording, file_.past_count(s.place));
            } catch (...) {
                s.failed = std::current_exception();
            }
            lock.lock();
            s.done = true;
        }

        void hand_on(Slot& s) {
            if (s.failed) std::rethrow_exception(std::exchange(s.failed, nullptr));
            if (file_.sink_.stopped()) {
                s.recording.clear();
                return;
            }
            if (const auto total = file_.input_.size(); total && s.read_end > told_) {
                told_ = s.read_end;
                file_.sink_.progress(told_, *total);
            }
            s.recording.replay(file_.log_);
        }

        void work(unsigned t) {
            std::unique_lock lock(mutex_);
            for (;;) {
                if (closing_) return;
                if (Slot* s = take(lock)) {
                    read_slot(*s, readers_[t], lock);
                    if (waiting_) done_.notify_one();
                    continue;
                }
                ++idle_;
                posted_.wait(lock);
                --idle_;
            }
        }

        FileReader& file_;
        const bool threads_read_;
        std::vector<std::unique_ptr<Slot>> slots_;
        std::vector<ChunkReader> readers_;  // one per thread, the calling thread's first
        std::mutex mutex_;
        std::condition_variable posted_;
        std::condition_variable done_;
        // Chunks numbered in file order: read into slots, taken to have
        // their records read, handed on. handed_ changes on the calling
        // thread alone, under the lock.
        std::uint64_t read_ = 0;
        std::uint64_t taken_ = 0;
        std::uint64_t handed_ = 0;
        bool ended_ = false;         // no chunk is left to read, or the sink stopped
        std::uint64_t told_ = 0;     // the progress told
        std::exception_ptr failed_;  // what reading the file threw
        std::size_t idle_ = 0;       // threads waiting for a chunk
        bool waiting_ = false;       // the calling thread waits for the chunk whose turn it is
        bool closing_ = false;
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
#if ZIVIROZO_EVTX_THREADS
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
