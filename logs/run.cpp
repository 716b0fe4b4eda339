#include "zivirozo/logs/run.h"

#include <cstring>
#include <map>
#include <utility>
#include <variant>

#include "logs/driver_packet.h"
#include "zivirozo/logs/ansi_record.h"
#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/hex_data.h"
#include "zivirozo/zivirozo.h"

namespace zivirozo::logs {
namespace {

int ZIVIROZO_CALL append_piece(void* context, const char* text, size_t length) {
    static_cast<std::string*>(context)->append(text, length);
    return 1;
}

}  // namespace

void Counts::add(const Counts& other) {
    read += other.read;
    recovered += other.recovered;
    decoded += other.decoded;
    skipped += other.skipped;
    unreadable += other.unreadable;
    filtered += other.filtered;
    duplicates += other.duplicates;
    not_read += other.not_read;
    bundles_damaged += other.bundles_damaged;
}

std::string_view outcome_name(Outcome outcome) {
    // In the order of Outcome, best first.
    constexpr std::string_view kNames[] = {"complete", "damaged", "not read"};
    return kNames[static_cast<std::size_t>(outcome)];
}

// Both aliases are offered: the family is never guessed.
std::string unknown_source_note(std::string_view source, std::uint64_t count) {
    const std::string name(source);
    return std::to_string(count) + (count == 1 ? " record" : " records") + " of the source " +
           name + (count == 1 ? " looks" : " look") +
           " like an adapter driver's controller errors, but no family takes the source; if "
           "its driver is one of theirs, decode them with an alias: --alias " +
           name + "=Halvoren or --alias " + name + "=Tessvik";
}

std::string origin_text(const std::vector<std::string_view>& inputs) {
    constexpr std::size_t kNamed = 2;
    std::string origin;
    for (std::size_t named = 0; named < inputs.size() && named < kNamed; ++named) {
        if (named > 0) origin += inputs.size() == 2 ? " and " : ", ";
        origin += inputs[named];
    }
    if (inputs.size() > kNamed) {
        const std::size_t others = inputs.size() - kNamed;
        origin +=
            " and " + std::to_string(others) + (others == 1 ? " other input" : " other inputs");
    }
    return origin;
}

namespace {

// Between the readers and the run when the options ask for channels: where
// each record's channel is written, forgotten once the record is handed on
// (an XML record may name none). Being a ForwardingSink it makes no stage:
// such records are judged on the calling thread, their channel written there.
class ChannelsIn final : public ForwardingSink {
  public:
    ChannelsIn(RecordSink& run, std::string& channel) : ForwardingSink(run), channel_(channel) {}
    std::string* channel_out(const LogEvent&) override { return &channel_; }
    bool wants_channel(const LogEvent&) const override { return true; }
    void record(const InputRecord& record) override {
        // A recovered record is handed on after the others, its channel not
        // kept: what was written is another record's.
        if (record.recovered) channel_.clear();
        sink_.record(record);
        channel_.clear();
    }

  private:
    std::string& channel_;
};

}  // namespace

// The run's state, and the record sink the readers hand it records through:
// the readers call it as they called the run, one virtual call a record.
struct Run::Impl final : RecordSink {
    Impl(RunOptions options, RunObserver& observer)
        : options_(std::move(options)), observer_(observer) {}

    void record(const InputRecord& record) override;
    void unreadable(ProblemKind kind, const ProblemPlace& place, std::string_view what) override;
    void note(const ProblemPlace& place, std::string_view what) override;
    void progress(std::uint64_t done, std::uint64_t total) override;
    bool wants_details(const LogEvent& event) const override;
    bool wants_source(const LogEvent& event) const override;
    bool wants_details_text(const LogEvent& event) const override;
    bool stopped() const override;
    std::uint64_t after_record() const override { return options_.after_record; }

    void begin_input(std::string_view name, LogFormat format = LogFormat::kUnknown);
    const Counts& end_input();
    const Counts& read_path(const std::string& path);
    const Counts& read_input(std::string_view name, ByteSource& input, std::string_view member);
    void input_problem(std::string_view name, ProblemKind kind, const ProblemPlace& place,
                       std::string_view what);
    bool decode_given(const LogEvent& event);
    bool decode_hex(std::string_view hex, PlacePart origin, const LogEvent& fields);
    std::string duplicates_origin() const;

    void read(ByteSource& input);
    DuplicateIndex& seen() { return seen_ ? *seen_ : own_seen_; }
    const DuplicateIndex& seen() const { return seen_ ? *seen_ : own_seen_; }
    DuplicatesPolicy duplicates_policy() const {
        return options_.keep_duplicates ? DuplicatesPolicy::kOff : options_.duplicates;
    }
    // A record the options read past: at or before after_record.
    bool passed(const LogEvent& event) const {
        return options_.after_record != 0 && event.record_number <= options_.after_record;
    }
    // The input could not be read at all: it was refused before any record.
    void not_read(ProblemKind kind, const ProblemPlace& place, std::string_view what);
    void tell(ProblemKind kind, const ProblemPlace& place, std::string_view what);
    // Why an event given by hand with `size` bytes of data is not decoded:
    // shorter than the driver's packet; empty when it is long enough.
    static std::string short_packet(std::size_t size);
    std::string_view family_for(std::string_view source) const;
    void count_unknown_source(std::string_view source);
    bool decode(const LogEvent& event, std::span<const std::uint8_t> ansi_record, bool recovered,
                bool by_hand);
    // With an observer's event_writer(): a stage that decodes and writes the
    // records on their reading thread.
    std::unique_ptr<RecordStage> record_stage() override;
    // What a record makes before anything of the records before it counts,
    // and the stage that works it out on a reading thread.
    struct Verdict;
    class Stage;
    Verdict judge(const LogEvent& event, std::span<const std::uint8_t> ansi_record, bool by_hand,
                  const DuplicateIndex& keys, Bytes& record, std::string& text,
                  std::optional<std::string>& adapter) const;
    bool settle(const Verdict& verdict, std::string_view source);

    RunOptions options_;
    RunObserver& observer_;
    std::string input_;
    std::string member_;
    LogFormat format_ = LogFormat::kUnknown;
    Counts counts_;
    Counts total_;
    Summary summary_;
    Summary total_summary_;
    Bytes record_;
    std::string text_;
    std::optional<std::string> adapter_;
    std::string channel_;  // the channel of the record being read, when asked for
    ChannelsIn channels_in_{*this, channel_};
    // Where the readers hand their records: through channels_in_ when the
    // options ask for channels, so that a run that does not pays nothing.
    RecordSink& reading_sink() {
        return options_.channels ? static_cast<RecordSink&>(channels_in_) : *this;
    }
    DuplicateIndex own_seen_;
    DuplicateIndex* seen_ = nullptr;                          // another run's, when shared
    std::map<std::uint32_t, std::uint64_t> duplicates_from_;  // the current input's, by input
    // Sources no family or alias takes whose controller errors look like
    // the adapter drivers': each with its count, told once per input.
    UnknownSources unknown_sources_;
};

void Run::Impl::begin_input(std::string_view name, LogFormat format) {
    input_ = name;
    member_.clear();
    format_ = format;
    channel_.clear();  // of a record whose reading an exception ended
    counts_ = Counts{};
    summary_.clear();
    // Within one input the origin is the input itself: no name is kept.
    if (duplicates_policy() == DuplicatesPolicy::kAcrossInputs) seen().begin_input(name);
    duplicates_from_.clear();
}

std::string Run::Impl::duplicates_origin() const {
    if (duplicates_policy() != DuplicatesPolicy::kAcrossInputs)
        return duplicates_from_.empty() ? std::string() : input_;
    std::vector<std::string_view> inputs;
    for (const auto& entry : duplicates_from_) inputs.push_back(seen().input_name(entry.first));
    return origin_text(inputs);
}

const Counts& Run::Impl::end_input() {
    for (const auto& [source, count] : unknown_sources_)
        note({}, unknown_source_note(source, count));
    unknown_sources_.clear();
    if (duplicates_policy() == DuplicatesPolicy::kWithinInput) seen().clear();
    total_.add(counts_);
    if (options_.summary) total_summary_.add(summary_);
    return counts_;
}

const Counts& Run::Impl::read_path(const std::string& path) {
    begin_input(path == "-" ? "(standard input)" : path);
    std::string why;
    if (const auto input = open_input(path, why))
        read(*input);
    else
        not_read(ProblemKind::kCannotOpen, {}, "cannot read: " + why);
    return end_input();
}

const Counts& Run::Impl::read_input(std::string_view name, ByteSource& input,
                                    std::string_view member) {
    begin_input(name);
    member_ = member;
    read(input);
    return end_input();
}

void Run::Impl::input_problem(std::string_view name, ProblemKind kind, const ProblemPlace& place,
                              std::string_view what) {
    begin_input(name);
    if (kind == ProblemKind::kDamagedBundle) {
        ++counts_.bundles_damaged;
        tell(kind, place, what);
    } else {
        unreadable(kind, place, what);
    }
    end_input();
}

// Tells the format from the first bytes and hands the input to its reader;
// anything else is refused at once, unread.
void Run::Impl::read(ByteSource& input) {
    std::uint8_t head[kDescribedHead];
    const std::size_t got = read_head(input, head);
    if (!input.error().empty()) {
        not_read(ProblemKind::kCannotOpen, {}, "cannot read: " + input.error());
        return;
    }
    if (got == 0) {
        not_read(ProblemKind::kEmpty, {}, "empty file");
        return;
    }
    const std::span<const std::uint8_t> seen(head, got);
    format_ = recognise(seen);
    if (format_ == LogFormat::kUnknown) {
        // Said with what it seems to be: the way out differs for a bundle,
        // a text export or a document sent by mistake.
        if (is_text_export(seen)) {
            not_read(ProblemKind::kTextExport, ProblemPlace::at_offset(0), kTextExportHint);
            return;
        }
        const std::string_view what = describe_content(seen);
        not_read(ProblemKind::kNotALog, ProblemPlace::at_offset(0),
                 std::string("not an event log (.evtx, .evt) nor ANSI event log records") +
                     (what.empty() ? "" : ": it looks like " + std::string(what)));
        return;
    }
    read_log(format_, input, reading_sink(),
             options_.jobs ? options_.jobs : default_jobs(input.size()));
}

bool Run::Impl::decode_hex(std::string_view hex, PlacePart origin, const LogEvent& fields) {
    const auto parsed = parse_hex_data(hex);
    if (const HexError* error = std::get_if<HexError>(&parsed)) {
        not_read(ProblemKind::kBadHex, error->place, error->what);
        return false;
    }
    if (std::get<Bytes>(parsed).empty()) {
        not_read(ProblemKind::kBadHex, ProblemPlace::named(origin), "no hex digits");
        return false;
    }
    if (const std::string why = short_packet(std::get<Bytes>(parsed).size()); !why.empty()) {
        not_read(ProblemKind::kShortData, ProblemPlace::named(origin), why);
        return false;
    }
    LogEvent event = fields;
    event.data = std::get<Bytes>(parsed);
    return decode_given(event);
}

std::string Run::Impl::short_packet(std::size_t size) {
    if (size >= kPacketSize) return {};
    return std::to_string(size) + (size == 1 ? " byte" : " bytes") + " of data, fewer than the " +
           std::to_string(kPacketSize) +
           " of the driver's packet (its 40-byte header and the four dump words decoded)";
}

bool Run::Impl::decode_given(const LogEvent& event) {
    // Decoded, it would read as an unknown event from bytes that are not there.
    if (const std::string why = short_packet(event.data.size()); !why.empty()) {
        not_read(ProblemKind::kShortData, {}, why);
        return false;
    }
    ++counts_.read;
    return decode(event, {}, false, true);
}

void Run::Impl::record(const InputRecord& record) {
    if (passed(record.event)) return;
    ++counts_.read;
    if (record.recovered) ++counts_.recovered;
    decode(record.event, record.ansi_record, record.recovered, false);
}

// A reader that refused its input before any record (an XML file that is no
// event export) tells a not-read kind: the input was not read.
void Run::Impl::unreadable(ProblemKind kind, const ProblemPlace& place, std::string_view what) {
    if (problem_effect(kind) == ProblemEffect::kNotRead)
        ++counts_.not_read;
    else
        ++counts_.unreadable;
    tell(kind, place, what);
}

void Run::Impl::not_read(ProblemKind kind, const ProblemPlace& place, std::string_view what) {
    ++counts_.not_read;
    tell(kind, place, what);
}

void Run::Impl::note(const ProblemPlace& place, std::string_view what) {
    tell(ProblemKind::kNote, place, what);
}

void Run::Impl::tell(ProblemKind kind, const ProblemPlace& place, std::string_view what) {
    observer_.problem({kind, input_, member_, place, std::string(what)});
}

void Run::Impl::progress(std::uint64_t done, std::uint64_t total) {
    observer_.progress(done, total);
}

bool Run::Impl::stopped() const {
    return observer_.stopped();
}

// The library decodes controller errors only (event ID low word 11); the
// other records are only counted unless every record is handed on.
bool Run::Impl::wants_details(const LogEvent& event) const {
    return !passed(event) && (options_.all || is_controller_error(event));
}

bool Run::Impl::wants_details_text(const LogEvent& event) const {
    return is_controller_error(event) || options_.undecoded_details ||
           !options_.filters.computer.empty();
}

// A record that is not a controller error is only counted (skipped) unless
// every record is handed on: nothing of it but its number is looked at.
bool Run::Impl::wants_source(const LogEvent& event) const {
    return !passed(event) && (options_.all || is_controller_error(event));
}

void Run::Impl::count_unknown_source(std::string_view source) {
    for (auto& [known, count] : unknown_sources_)
        if (same_source(known, source)) {
            ++count;
            return;
        }
    unknown_sources_.emplace_back(source, 1);
}

std::string_view Run::Impl::family_for(std::string_view source) const {
    for (const Alias& alias : options_.aliases)
        if (same_source(alias.source, source)) return alias.family;
    return {};
}

// What a record makes that needs nothing of the records before it: decoded
// or not, its family and adapter, whether the filters keep it, its key
// among the duplicates.
struct Run::Impl::Verdict {
    bool decoded = false;
    // Decoded: kept by the filters. Not decoded: handed on as a record no
    // family took.
    bool shown = false;
    // A controller error of a source no family takes, shaped like the
    // adapter drivers'.
    bool unknown_source = false;
    bool deduplicated = false;
    bool named = false;  // the adapter was named
    DuplicateIndex::Lookup lookup;
    std::string_view alias;
    std::string_view family;
};

// Hands the record to the library: as the input holds it when it holds ANSI
// records, otherwise laid out as ReadEventLogA would. Reads nothing that
// changes while a reader runs: reading threads judge records too, their
// keys worked out by an index of their own (`keys`).
Run::Impl::Verdict Run::Impl::judge(const LogEvent& event,
                                    std::span<const std::uint8_t> ansi_record, bool by_hand,
                                    const DuplicateIndex& keys, Bytes& record, std::string& text,
                                    std::optional<std::string>& adapter) const {
    Verdict verdict;
    verdict.alias = family_for(event.source);
    const std::string_view alias = verdict.alias;
    // The other records, most of a log, are not laid out for the library at all.
    const bool controller_error = is_controller_error(event);
    if (controller_error && (ansi_record.empty() || !alias.empty())) {
        build_ansi_record(event, alias.empty() ? std::string_view(event.source) : alias, record);
        ansi_record = record;
    }
    text.clear();
    const Filters& filters = options_.filters;
    // Looked for among the events seen while the library decodes it, when a
    // family takes its source (else after, should the library take it).
    verdict.deduplicated =
        controller_error && !by_hand && duplicates_policy() != DuplicatesPolicy::kOff;
    const bool looked_up =
        verdict.deduplicated && (!alias.empty() || !family_named(event.source).empty());
    if (looked_up) verdict.lookup = keys.lookup(event);
    verdict.decoded = controller_error && zivirozo_decode(ansi_record.data(), ansi_record.size(),
                                                          append_piece, &text) != 0;
    if (!verdict.decoded) {
        verdict.unknown_source = controller_error && !by_hand && alias.empty() &&
                                 family_named(event.source).empty() &&
                                 looks_like_adapter_packet(event);
        // Only the time and the computer tell of a record that no family took.
        verdict.shown = options_.all && filters.adapter.empty() && filters.family.empty() &&
                        (by_hand || filters.keeps_undecoded(event.time_generated, event.computer));
        return verdict;
    }
    if (verdict.deduplicated && !looked_up) verdict.lookup = keys.lookup(event);
    verdict.family = alias.empty() ? family_named(event.source) : alias;
    // Named only when something asks for the name.
    verdict.named = options_.adapters || options_.summary || !filters.adapter.empty();
    adapter = verdict.named ? adapter_name(event) : std::nullopt;
    // An event given by hand has no time to filter by.
    verdict.shown =
        by_hand || filters.keeps(event.time_generated, event.computer, verdict.family, adapter);
    return verdict;
}

// Counts a judged record in the log's order (the duplicates are known only
// so); true when it is handed on.
bool Run::Impl::settle(const Verdict& verdict, std::string_view source) {
    if (!verdict.decoded) {
        ++counts_.skipped;
        if (verdict.unknown_source) count_unknown_source(source);
        return verdict.shown;
    }
    if (verdict.deduplicated) {
        if (const auto first = seen().seen_before(verdict.lookup)) {
            ++counts_.duplicates;
            ++duplicates_from_[*first];
            return false;
        }
    }
    ++counts_.decoded;
    if (!verdict.shown) ++counts_.filtered;
    return verdict.shown;
}

bool Run::Impl::decode(const LogEvent& event, std::span<const std::uint8_t> ansi_record,
                       bool recovered, bool by_hand) {
    const Verdict verdict = judge(event, ansi_record, by_hand, seen(), record_, text_, adapter_);
    if (!settle(verdict, event.source)) return verdict.decoded;
    // An event given by hand has no file, record number or time.
    const RecordView view{by_hand ? std::string_view() : std::string_view(input_),
                          event,
                          recovered,
                          verdict.alias,
                          verdict.family,
                          verdict.named ? &adapter_ : nullptr};
    // Empty unless asked for (see ChannelsIn).
    const std::string_view channel = channel_;
    if (!verdict.decoded) {
        observer_.event({view, false, {}, {}, &kNoAdapter, false, channel});
        return false;
    }
    observer_.event({view, true, text_, verdict.family, verdict.named ? &adapter_ : &kNoAdapter,
                     verdict.named, channel});
    // An event given by hand has no time to be first or last seen at.
    if (options_.summary && !by_hand)
        summary_.add(event.computer, verdict.family, adapter_, event_kind(text_, event_word(event)),
                     event.time_generated);
    return true;
}

// Judges the records of one stretch on its reading thread and writes those
// handed on through the observer's writer; the calling thread counts them
// in order and writes the text of those that stay.
class Run::Impl::Stage final : public RecordStage {
  public:
    Stage(Run::Impl& run, std::unique_ptr<EventWriter> writer)
        : run_(run), writer_(std::move(writer)) {}

    void take(const InputRecord& r) override {
        Taken taken{kOnlySkipped, run_.passed(r.event), r.recovered};
        if (!taken.passed) judge(r, taken);
        taken_.push_back(taken);
    }

    void pass() override {
        const Taken taken = taken_[passed_++];
        if (taken.passed) return;
        Run::Impl& run = run_;
        ++run.counts_.read;
        if (taken.recovered) ++run.counts_.recovered;
        if (taken.judged == kOnlySkipped) {
            ++run.counts_.skipped;
            return;
        }
        // The places of the duplicate keys a few records on are fetched
        // from memory while this one is looked up.
        for (std::size_t ahead = taken.judged == 0 ? 0 : taken.judged + kLookAhead;
             ahead <= taken.judged + kLookAhead && ahead < judged_used_; ++ahead)
            if (judged_[ahead].verdict.deduplicated)
                run.seen().prefetch(judged_[ahead].verdict.lookup);
        const Judged& judged = judged_[taken.judged];
        if (!run.settle(judged.verdict, judged.source)) return;
        run.observer_.write_text(std::string_view(written_).substr(
            judged.text_begin, judged.text_end - judged.text_begin));
        if (judged.verdict.decoded && run.options_.summary)
            run.summary_.add(judged.computer, judged.verdict.family, judged.adapter, judged.kind,
                             judged.time);
    }

    void clear() override {
        taken_.clear();
        judged_used_ = passed_ = 0;
        written_.clear();
    }

  private:
    // Most records are only counted: each record taken is a few bytes, and
    // what the others need is kept apart (the calling thread reads it all,
    // from another core).
    static constexpr std::uint32_t kOnlySkipped = UINT32_MAX;
    static constexpr std::size_t kLookAhead = 4;
    struct Taken {
        std::uint32_t judged;  // its index in judged_, or kOnlySkipped
        bool passed;
        bool recovered;
    };
    // A record with more to it than a count. Its strings are assigned over
    // those of the record the slot held before, so that after the first
    // stretches they need no new memory.
    struct Judged {
        Verdict verdict;
        std::size_t text_begin = 0;  // its text in written_
        std::size_t text_end = 0;
        std::string source;  // of an unknown source
        // For the overview.
        std::string computer;
        std::optional<std::string> adapter;
        std::string kind;
        std::int64_t time = 0;
    };

    void judge(const InputRecord& r, Taken& taken) {
        const LogEvent& event = r.event;
        const Verdict verdict =
            run_.judge(event, r.ansi_record, false, keys_, record_, text_, adapter_);
        if (!verdict.decoded && !verdict.shown && !verdict.unknown_source) return;
        if (judged_used_ == judged_.size()) judged_.emplace_back();
        taken.judged = static_cast<std::uint32_t>(judged_used_);
        Judged& judged = judged_[judged_used_++];
        judged.verdict = verdict;
        judged.source.clear();
        if (verdict.unknown_source) judged.source = event.source;
        judged.text_begin = written_.size();
        if (verdict.shown) {
            const RecordView view{run_.input_,    event,
                                  r.recovered,    verdict.alias,
                                  verdict.family, verdict.named ? &adapter_ : nullptr};
            if (verdict.decoded)
                writer_->write({view,
                                true,
                                text_,
                                verdict.family,
                                verdict.named ? &adapter_ : &kNoAdapter,
                                verdict.named,
                                {}},
                               written_);
            else
                writer_->write({view, false, {}, {}, &kNoAdapter, false, {}}, written_);
            if (verdict.decoded && run_.options_.summary) {
                judged.computer = event.computer;
                judged.adapter = adapter_;
                judged.kind.clear();
                append_event_kind(text_, event_word(event), judged.kind);
                judged.time = event.time_generated;
            }
        }
        judged.text_end = written_.size();
    }

    Run::Impl& run_;
    std::unique_ptr<EventWriter> writer_;
    std::vector<Taken> taken_;
    std::size_t passed_ = 0;
    std::vector<Judged> judged_;
    std::size_t judged_used_ = 0;
    std::string written_;
    Bytes record_;
    std::string text_;
    std::optional<std::string> adapter_;
    // Empty, it works out a record's key and hash as the run's index does,
    // without touching the run's, which the calling thread changes meanwhile.
    DuplicateIndex keys_;
};

std::unique_ptr<RecordStage> Run::Impl::record_stage() {
    std::unique_ptr<EventWriter> writer = observer_.event_writer();
    if (!writer) return nullptr;
    return std::make_unique<Stage>(*this, std::move(writer));
}

Run::Run(RunOptions options, RunObserver& observer)
    : impl_(std::make_unique<Impl>(std::move(options), observer)) {}
Run::~Run() = default;
Run::Run(Run&&) noexcept = default;
Run& Run::operator=(Run&&) noexcept = default;

const Counts& Run::read_path(const std::string& path) {
    return impl_->read_path(path);
}

const Counts& Run::read_input(std::string_view name, ByteSource& input, std::string_view member) {
    return impl_->read_input(name, input, member);
}

void Run::input_problem(std::string_view name, ProblemKind kind, const ProblemPlace& place,
                        std::string_view what) {
    impl_->input_problem(name, kind, place, what);
}

void Run::begin_input(std::string_view name, LogFormat format) {
    impl_->begin_input(name, format);
}

RecordSink& Run::sink() {
    return impl_->reading_sink();
}

const Counts& Run::end_input() {
    return impl_->end_input();
}

void Run::input_not_read() {
    ++impl_->counts_.not_read;
}

void Run::decode_event(const LogEvent& event, bool recovered) {
    impl_->record({event, {}, recovered});
}

bool Run::decode_given(const LogEvent& event) {
    return impl_->decode_given(event);
}

bool Run::decode_hex(std::string_view hex, PlacePart origin, const LogEvent& fields) {
    return impl_->decode_hex(hex, origin, fields);
}

UnknownSources Run::take_unknown_sources() {
    return std::exchange(impl_->unknown_sources_, {});
}

const std::string& Run::input_name() const {
    return impl_->input_;
}

LogFormat Run::input_format() const {
    return impl_->format_;
}

const std::string& Run::input_member() const {
    return impl_->member_;
}

const Counts& Run::input_counts() const {
    return impl_->counts_;
}

const Counts& Run::total_counts() const {
    return impl_->total_;
}

const Summary& Run::input_summary() const {
    return impl_->summary_;
}

const Summary& Run::total_summary() const {
    return impl_->total_summary_;
}

void Run::share_duplicates(DuplicateIndex& seen) {
    impl_->seen_ = &seen;
}

std::string Run::duplicates_origin() const {
    return impl_->duplicates_origin();
}

const DuplicateIndex& Run::duplicate_index() const {
    return impl_->seen();
}

}  // namespace zivirozo::logs
