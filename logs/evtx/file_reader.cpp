#include "logs/evtx/file_reader.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "logs/evtx/chunk.h"
#include "logs/evtx/file_header.h"
#include "logs/evtx/number_ranges.h"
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
        live_.add(r.event.record_number);
        if (header_.trusted && r.event.record_number >= header_.next_record) ++past_header_;
        sink_.record(r);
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

// What one chunk handed on, kept to be replayed in chunk order. Its events
// are assigned over those of the chunk it held before, so that after the
// first chunks their strings need no new memory.
class ChunkRecording final : public RecordSink {
  public:
    explicit ChunkRecording(const RecordSink& sink) : sink_(sink) {}

    void record(const InputRecord& r) override {
        slot().event = r.event;
        records_[used_].recovered = r.recovered;
        calls_.push_back({Call::kRecord, used_++});
    }
    // The channel is kept with the record and written where the sink wants
    // it when the record is replayed, on the calling thread.
    std::string* channel_out(const LogEvent& event) override {
        if (!sink_.wants_channel(event)) return nullptr;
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

    void replay(RecordSink& sink) {
        for (const Call& call : calls_) {
            if (call.kind == Call::kRecord) {
                Record& r = records_[call.index];
                if (r.channel_read)
                    if (std::string* channel = sink.channel_out(r.event)) *channel = r.channel;
                r.channel_read = false;
                sink.record({r.event, {}, r.recovered});
            } else if (call.kind == Call::kProblem) {
                const Told& told = problems_[call.index];
                sink.unreadable(told.kind, told.place, told.what);
            } else {
                sink.note(notes_[call.index].place, notes_[call.index].what);
            }
        }
        calls_.clear();
        problems_.clear();
        notes_.clear();
        used_ = 0;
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
        enum Kind : std::uint8_t { kRecord, kProblem, kNote };
        Kind kind;
        std::size_t index;
    };

    const RecordSink& sink_;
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
        if (const auto total = input_.size())
            sink_.progress(place.file_offset + bytes.size(), *total);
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
    // A batch of a few chunks per thread: each thread reads every jobs-th
    // chunk of it into that chunk's recording.
    struct Batch {
        std::vector<std::vector<std::uint8_t>> bytes;
        std::vector<ChunkPlace> places;
        std::vector<std::unique_ptr<ChunkRecording>> recordings;
        std::vector<ChunkReader> readers;  // one per thread
        std::size_t count = 0;
    };

    // Threads started once for the whole file, handed one batch at a time:
    // starting threads per batch cost more than a small chunk's records.
    class Workers {
      public:
        Workers(FileReader& file, unsigned jobs) : file_(file) {
            for (unsigned t = 0; t < jobs; ++t)
                threads_.emplace_back([this, t, jobs] { work(t, jobs); });
        }
        ~Workers() {
            {
                const std::lock_guard lock(mutex_);
                closing_ = true;
            }
            posted_.notify_all();
            for (std::thread& thread : threads_) thread.join();
        }

        void post(Batch& batch) {
            {
                const std::lock_guard lock(mutex_);
                batch_ = &batch;
                busy_ = threads_.size();
                ++round_;
            }
            posted_.notify_all();
        }

        void wait() {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [this] { return busy_ == 0; });
        }

      private:
        void work(std::size_t t, std::size_t jobs) {
            std::uint64_t seen = 0;
            for (;;) {
                Batch* batch = nullptr;
                {
                    std::unique_lock lock(mutex_);
                    posted_.wait(lock, [&] { return closing_ || round_ != seen; });
                    if (closing_) return;
                    seen = round_;
                    batch = batch_;
                }
                for (std::size_t i = t; i < batch->count; i += jobs)
                    read_one(batch->readers[t], batch->bytes[i], batch->places[i],
                             *batch->recordings[i], file_.past_count(batch->places[i]));
                {
                    const std::lock_guard lock(mutex_);
                    --busy_;
                }
                done_.notify_one();
            }
        }

        FileReader& file_;
        std::mutex mutex_;
        std::condition_variable posted_;
        std::condition_variable done_;
        Batch* batch_ = nullptr;
        std::size_t busy_ = 0;
        std::uint64_t round_ = 0;
        bool closing_ = false;
        std::vector<std::thread> threads_;
    };

    // Fills the batch from the input; false at the end.
    bool fill(Batch& batch) {
        batch.count = 0;
        while (batch.count < batch.bytes.size() &&
               next_chunk(batch.bytes[batch.count], batch.places[batch.count]) == Next::kChunk)
            ++batch.count;
        return batch.count > 0;
    }

    // Two batches in turn: while the calling thread replays one in chunk
    // order, the threads read the next.
    void read_in_parallel(unsigned jobs) {
        Batch batches[2];
        for (Batch& batch : batches) {
            batch.bytes.resize(4 * std::size_t{jobs});
            batch.places.resize(batch.bytes.size());
            batch.readers.resize(jobs);
            for (std::size_t i = 0; i < batch.bytes.size(); ++i)
                batch.recordings.push_back(std::make_unique<ChunkRecording>(sink_));
        }
        Workers workers(*this, jobs);
        std::size_t current = 0;
        bool more = fill(batches[current]);
        if (more) workers.post(batches[current]);
        while (more) {
            workers.wait();
            const std::size_t next = 1 - current;
            more = !sink_.stopped() && fill(batches[next]);
            if (more) workers.post(batches[next]);
            Batch& done = batches[current];
            for (std::size_t i = 0; i < done.count && !sink_.stopped(); ++i)
                done.recordings[i]->replay(log_);
            current = next;
        }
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
