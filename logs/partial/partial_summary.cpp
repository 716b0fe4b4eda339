/*
 * Reads a log, one range of a log or a bundle into a piece that can be stored, joined to others
 * and rendered as one run's overview. PieceObserver makes a Fact of each decoded event, and
 * PieceState::add files it as a first reading or a duplicate by its key. merge replays a later
 * piece's facts into an earlier one, so pieces must come in the order of their inputs and ranges
 * in the order of their indexes. Alternatively keys hands out the events as columns and head keeps
 * the rest; render_inputs and render_rendered then print from decisions made elsewhere.
 */
#include "zivirozo/logs/partial_summary.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "logs/bundle/members.h"
#include "logs/evtx/chunk_ranges.h"
#include "logs/partial/wire.h"
#include "zivirozo/logs/bundle.h"
#include "zivirozo/logs/duplicates.h"
#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/session.h"

namespace zivirozo::logs {
namespace {

// deserialize wants exactly this text first. A change to what serialize writes needs a new one, or
// bytes of the former layout would be read as the present one.
constexpr std::string_view kMagic = "zivirozo partial summary 3";

// What a row of the overview is kept under.
struct Group {
    std::string computer;
    std::string family;
    std::optional<std::string> adapter;
    std::string kind;
    // Compares all four members, since the maps take two groups as the same when neither is less.
    // A missing adapter sorts before a present one and differs from an empty name.
    bool operator<(const Group& other) const {
        return std::tie(computer, family, adapter, kind) <
               std::tie(other.computer, other.family, other.adapter, other.kind);
    }
};

// A decoded event, first read in `input`.
struct Fact {
    DuplicateKey key;
    std::int64_t time = 0;
    // Index into the groups of the piece that holds the fact; merge has to renumber it.
    std::uint32_t group = 0;
    std::uint32_t input = 0;    // index into the entries
    std::uint32_t piece = 0;    // the piece that read it, for its event line
    std::uint32_t ordinal = 0;  // among that piece's decoded events
    // An event the filters leave out is still recorded: it counts as decoded and takes the first
    // place for its key.
    bool kept = false;          // by the filters
};

// A decoded event read again in `input`.
struct Duplicate {
    // The key, not the index of the first reading, is stored, because joining can change which
    // event came first; render looks it up at the end.
    DuplicateKey key;
    std::uint32_t input = 0;
};

// One input as the fronts report it, or a problem of a bundle.
struct Entry {
    bool bundle_problem = false;
    std::string name;
    std::uint32_t position = 0;
    Counts counts;                  // decoded, filtered and duplicates are told by the facts
    std::vector<Problem> messages;  // each named as the entry is
    // An .evtx read in ranges: the first range here, how many, of how many.
    std::uint32_t range_first = 0;
    // All three numbers stay 0 for an input read whole, which makes complete() true. The range of
    // index 2 out of 5, read alone, has 2, 1 and 5 here, and is incomplete until the others are
    // joined.
    std::uint32_t ranges_here = 0;
    std::uint32_t ranges = 0;
    UnknownSources unknown;
    evtx::RangeTail tail;

    bool complete() const { return ranges_here == ranges; }
};

// Marks events that get no event line: those read in ranges and those recovered once the ranges
// are joined. A caller's own piece number must differ from it.
constexpr std::uint32_t kRecoveredPiece = 0xFFFFFFFF;

// What a piece holds; the helpers below work on it, and the class's own
// State is it under the name the header declares.
struct PieceState {
    std::vector<Entry> entries;
    std::vector<Group> groups;
    // Gives the index in `groups` at which a group stands; the two grow together and must stay in
    // step.
    std::map<Group, std::uint32_t> group_index;
    std::vector<Fact> firsts;
    // Gives the index in `firsts` of the event first read under a key. Each duplicate's key has to
    // be in here too, as render and keys' readers take a first reading for granted.
    std::unordered_map<DuplicateKey, std::uint32_t, DuplicateKeyHash> first_of;
    std::vector<Duplicate> duplicates;
    std::uint32_t inputs = 0;  // inputs given (a bundle is one; the ranges of a log are one)
    bool bundles = false;
    // The ordinal and the rendered line of the events that the filters keep.
    std::vector<std::pair<std::uint32_t, std::string>> lines;

    std::uint32_t group(Group&& group) {
        // The map copies the group, so it can still be moved into the vector afterwards. A new
        // group gets the size before the push as its index: with two held, the third gets 2.
        const auto [at, added] =
            group_index.try_emplace(group, static_cast<std::uint32_t>(groups.size()));
        if (added) groups.push_back(std::move(group));
        return at->second;
    }
    // An event in input order: first read, or read again.
    void add(const Fact& fact) {
        // A known key keeps its index, so whichever event is added first stays the first reading.
        // Adding events out of order would therefore credit the wrong input.
        const auto [at, added] =
            first_of.try_emplace(fact.key, static_cast<std::uint32_t>(firsts.size()));
        if (added)
            firsts.push_back(fact);
        else
            duplicates.push_back({fact.key, fact.input});
    }
};

using State = PieceState;

// Keeps what the overview needs of each event a run decodes, and the
// problems of the input being read.
class PieceObserver final : public RunObserver {
  public:
    PieceObserver(State& state, const PartialOptions& options, std::uint32_t piece)
        : state_(state),
          options_(options),
          piece_(piece),
          renderer_(make_renderer(OutputFormat::kJson, false, line_)) {}

    void event(const RunEvent& event) override {
        // Events that weren't decoded leave no fact; they show only in the counts the run itself
        // returns.
        if (!event.decoded) return;
        const LogEvent& log_event = event.record.event;
        const std::optional<std::string>& adapter = *event.adapter;  // the options name it
        Fact fact;
        fact.key = duplicate_key(log_event);
        fact.time = log_event.time_generated;
        // An event belongs to the entry begun last, so begin_entry has to come before any reading;
        // with no entry the index would wrap round.
        fact.input = static_cast<std::uint32_t>(state_.entries.size() - 1);
        fact.piece = piece_;
        // Counts each decoded event, also one filtered out or read again, so the number is the
        // event's place among all that the piece decoded.
        fact.ordinal = ordinal_++;
        // The filters only mark the fact here. The run itself has none, as piece_run_options
        // empties them.
        fact.kept = options_.run.filters.keeps(log_event.time_generated, log_event.computer,
                                               event.family, adapter);
        fact.group = state_.group({log_event.computer, std::string(event.family), adapter,
                                   event_kind(event.text, event_word(log_event))});
        state_.add(fact);
        // An event read again within the piece gets a line as well. Which lines count is told
        // later by first_events, through the ordinals.
        if (options_.event_lines && fact.kept && piece_ != kRecoveredPiece) {
            line_.text().clear();
            renderer_->decoded(event.record, event.text);
            // The text is moved out, and the clear() before the next event puts the string back
            // into a known state.
            state_.lines.emplace_back(fact.ordinal, std::move(line_.text()));
        }
    }
    void problem(const Problem& problem) override {
        state_.entries.back().messages.push_back(problem);
    }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return false; }

  private:
    State& state_;
    const PartialOptions& options_;
    std::uint32_t piece_;
    std::uint32_t ordinal_ = 0;
    // Has to be declared before renderer_, which is built on it in the constructor: members are
    // initialised in the order of declaration.
    StringSink line_;
    std::unique_ptr<Renderer> renderer_;
};

// A run that keeps every decoded event for the joining to decide on.
RunOptions piece_run_options(const PartialOptions& options) {
    RunOptions run = options.run;
    run.all = false;
    run.summary = false;
    // event() dereferences the adapter of each decoded event and relies on this being set.
    run.adapters = true;
    run.keep_duplicates = true;
    // With the filters in place the run would hold back events that still have to be counted as
    // decoded and compared as duplicates.
    run.filters = {};
    return run;
}

// render works these three out from the facts and then adds the entry's counts, so leaving the
// run's own numbers in would count them twice.
Counts counted_by_run(Counts counts) {
    counts.decoded = 0;
    counts.filtered = 0;
    counts.duplicates = 0;
    return counts;
}

// Sources are matched by same_source, in any letter case, and the spelling met first is kept:
// ("Foo", 2) joined by ("foo", 3) becomes ("Foo", 5). New sources go to the end, so the order is
// that of first appearance.
void add_unknown(UnknownSources& into, const UnknownSources& more) {
    for (const auto& [source, count] : more) {
        bool found = false;
        for (auto& [known, known_count] : into)
            if (same_source(known, source)) {
                known_count += count;
                found = true;
                break;
            }
        if (!found) into.emplace_back(source, count);
    }
}

// The reference holds only until the next entry is added, as the vector may then move its
// elements.
Entry& begin_entry(State& state, std::string_view name, std::uint32_t position) {
    Entry& entry = state.entries.emplace_back();
    entry.name = name;
    entry.position = position;
    return entry;
}

// The members of a bundle, each an input of its own, as the tool reads them.
class Members final : public BundleVisitor {
  public:
    Members(State& state, Run& run, std::uint32_t position)
        : state_(state), run_(run), position_(position) {}

    void member(std::string_view name, ByteSource& source) override {
        ++members_;
        Entry& entry = begin_entry(state_, name, position_);
        // The observer adds no entries while the member is being read, so `entry` still refers to
        // the right one when the counts come back.
        entry.counts = counted_by_run(run_.read_input(name, source));
    }
    // The problem gets an entry of its own, marked so that the renderers give it no section and no
    // counts line.
    void problem(std::string_view name, std::string_view what) override {
        Entry& entry = begin_entry(state_, name, position_);
        entry.bundle_problem = true;
        // The kind depends on how many members were read before the problem came up, which is why
        // member() counts them.
        const ProblemKind kind = bundle_problem_kind(members_);
        if (problem_effect(kind) == ProblemEffect::kNotRead)
            entry.counts.not_read = 1;
        else
            entry.counts.bundles_damaged = 1;
        entry.messages.push_back({kind, std::string(name), {}, {}, std::string(what)});
    }

  private:
    State& state_;
    Run& run_;
    std::uint32_t position_;
    std::uint64_t members_ = 0;
};

// The run's end, after every input's part, whether the inputs were read in
// one process or in pieces apart: the overview over all inputs, what the
// filters left out, the closing counts line, the outcome and the exit code.
void write_end(const SessionEnd& end, const std::vector<SummaryRow>& rows, bool json, bool quiet,
               Renderer& renderer, StringSink& out, PartialOutput& result) {
    // Both ways of rendering end here, after the inputs' own sections, so that one process and
    // joined pieces give the same closing part.
    renderer.summary(end.summary_name, rows, SummaryScope::kAllInputs);
    // In text the renderer says it within the output. In JSON it goes to the messages instead,
    // which keeps the output to JSON lines. The problem list gets it in both cases.
    if (end.all_left_out) {
        if (!json)
            renderer.all_left_out(end.left_out);
        else
            result.messages.push_back(*end.all_left_out);
        result.problems.push_back(run_note(*end.all_left_out));
    }
    if (!quiet && end.counts_line) result.messages.push_back(end.name + ": " + *end.counts_line);
    // Appended, not assigned: render_rendered has already put the inputs' sections into the
    // output.
    result.output += out.text();
    result.exit_code = end.exit_code;
    result.outcome = end.outcome;
}

}  // namespace

struct PartialSummary::State : PieceState {};

std::vector<ChunkSpan> plan_chunk_spans(ByteSource& input, std::uint64_t per_range) {
    std::vector<ChunkSpan> spans;
    for (const evtx::ChunkRange& range : evtx::plan_chunk_ranges(input, per_range))
        spans.push_back({range.first, range.count});
    return spans;
}

PartialSummary::PartialSummary() : state_(std::make_unique<State>()) {}
// Defined here, where State is complete, since the unique_ptr can't delete a type that is only
// declared. The same goes for the moves below.
PartialSummary::~PartialSummary() = default;
// A piece moved from has no state left, and the other methods dereference it untested: it can only
// be assigned to or destroyed.
PartialSummary::PartialSummary(PartialSummary&&) noexcept = default;
PartialSummary& PartialSummary::operator=(PartialSummary&&) noexcept = default;

PartialSummary PartialSummary::read_source(std::string_view name, ByteSource& input,
                                           std::uint32_t position, std::uint32_t piece,
                                           const PartialOptions& options) {
    PartialSummary partial;
    State& state = *partial.state_;
    state.inputs = 1;
    PieceObserver observer(state, options, piece);
    Run run(piece_run_options(options), observer);
    // A bundle is one input but gives an entry for each member, all at the bundle's position.
    if (peek_bundle(input) != BundleKind::kNone) {
        state.bundles = true;
        Members members(state, run, position);
        read_bundle(name, input, members);
        return partial;
    }
    begin_entry(state, name, position);
    state.entries.back().counts = counted_by_run(run.read_input(name, input));
    return partial;
}

PartialSummary PartialSummary::read_path(std::string_view name, const std::string& path,
                                         std::uint32_t position, std::uint32_t piece,
                                         const PartialOptions& options) {
    std::string why;
    const std::unique_ptr<ByteSource> source = open_input(path, why);
    // A file that can't be opened becomes a piece of its own and not an exception, so it can be
    // joined in its place and the failure is reported among the others.
    if (!source)
        return not_read(name, position, ProblemKind::kCannotOpen, {}, "cannot read: " + why);
    return read_source(name, *source, position, piece, options);
}

// Builds a piece with one entry that has a count of one input not read and the problem that
// explains it, but no events.
PartialSummary PartialSummary::not_read(std::string_view name, std::uint32_t position,
                                        ProblemKind kind, const ProblemPlace& place,
                                        std::string_view what) {
    PartialSummary partial;
    State& state = *partial.state_;
    state.inputs = 1;
    Entry& entry = begin_entry(state, name, position);
    entry.counts.not_read = 1;
    entry.messages.push_back({kind, std::string(name), {}, place, std::string(what)});
    return partial;
}

PartialSummary PartialSummary::read_range(std::string_view name, const std::string& path,
                                          std::uint32_t position, ChunkSpan span,
                                          std::uint32_t index, std::uint32_t ranges,
                                          const PartialOptions& options) {
    if (ranges == 0 || index >= ranges) throw std::invalid_argument("no such range of the input");
    PartialSummary partial;
    State& state = *partial.state_;
    // Only the first range counts the input, so a log read in four ranges still adds up to one.
    state.inputs = index == 0 ? 1 : 0;
    // The observer keeps a reference to its options, so this changed copy has to be a local that
    // outlives it.
    PartialOptions without_lines = options;
    without_lines.event_lines = false;
    PieceObserver observer(state, without_lines, kRecoveredPiece);
    Run run(piece_run_options(options), observer);
    Entry& entry = begin_entry(state, name, position);
    entry.range_first = index;
    entry.ranges_here = 1;
    entry.ranges = ranges;
    std::string why;
    const std::unique_ptr<ByteSource> source = open_input(path, why);
    // The input is begun and ended by hand, with the range fed to the sink in between, because
    // read_input would read the whole file.
    run.begin_input(name);
    // A range that can't be opened still yields its entry with index and total, so the ranges
    // after it can be joined. Its failure goes in as a problem.
    if (source)
        entry.tail = evtx::read_chunk_range(*source, {span.first, span.count}, run.sink());
    else
        run.sink().unreadable(ProblemKind::kCannotOpen, {}, "cannot read: " + why);
    // Taken out before the input ends and kept in the entry: merge adds them up over the ranges
    // and writes one note a source after the last.
    entry.unknown = run.take_unknown_sources();
    entry.counts = counted_by_run(run.end_input());
    return partial;
}

// Joins a piece that comes after this one. The order is checked in full before anything is
// changed, so a refusal leaves this piece as it was.
void PartialSummary::merge(const PartialSummary& later, const PartialOptions& options) {
    State& into = *state_;
    const State& from = *later.state_;
    if (from.entries.empty()) return;
    // A piece without entries takes any other, also one that begins in the middle of a log. So
    // ranges 2 and 3 can be joined to each other before they are joined to 0 and 1.
    if (!into.entries.empty()) {
        const Entry& last = into.entries.back();
        const Entry& next = from.entries.front();
        // Equal positions pass, as the members of a bundle share one and so do the ranges of a
        // log.
        if (next.position < last.position)
            throw std::invalid_argument("the pieces are joined out of their inputs' order");
        // True for a piece that begins with a range other than the first, and so can't begin an
        // input here.
        const bool continues = next.ranges > 0 && next.range_first > 0;
        // An unfinished log takes only its next range, and a later range goes only onto an
        // unfinished log. With ranges 0 and 1 held, range_first is 0 and ranges_here 2, so the
        // next must begin at 2, at the same position and with nothing else in its piece.
        if (!last.complete() || continues) {
            if (last.complete() || !continues || next.position != last.position ||
                next.range_first != last.range_first + last.ranges_here || from.entries.size() != 1)
                throw std::invalid_argument(
                    "the ranges of an input join only each other, in order");
        }
    }
    const bool joining = !into.entries.empty() && !into.entries.back().complete();
    // What to add to the later piece's entry indexes. With three entries here its first one
    // normally becomes index 3; when it continues the last entry it is folded into index 2, so the
    // offset is 2.
    const auto offset = static_cast<std::uint32_t>(into.entries.size() - (joining ? 1 : 0));
    // Translates the later piece's group indexes into this one's, where the same group may already
    // stand under another number.
    std::vector<std::uint32_t> groups(from.groups.size());
    for (std::size_t g = 0; g < from.groups.size(); ++g)
        groups[g] = into.group(Group(from.groups[g]));
    for (std::size_t e = 0; e < from.entries.size(); ++e) {
        const Entry& entry = from.entries[e];
        if (e == 0 && joining) {
            Entry& last = into.entries.back();
            last.counts.add(entry.counts);
            last.messages.insert(last.messages.end(), entry.messages.begin(), entry.messages.end());
            add_unknown(last.unknown, entry.unknown);
            last.tail.add(evtx::RangeTail(entry.tail));
            last.ranges_here += entry.ranges_here;
        } else {
            into.entries.push_back(entry);
        }
    }
    // A first reading of the later piece goes through add again and turns into a duplicate if this
    // piece already has its key.
    for (Fact fact : from.firsts) {
        fact.group = groups[fact.group];
        fact.input += offset;
        into.add(fact);
    }
    // These stay duplicates: the first reading of each key was in the later piece or earlier, and
    // is in first_of by now.
    for (Duplicate duplicate : from.duplicates) {
        duplicate.input += offset;
        into.duplicates.push_back(duplicate);
    }
    into.inputs += from.inputs;
    into.bundles = into.bundles || from.bundles;

    // The last range read: the whole file's end, as one reading gives it.
    Entry& last = into.entries.back();
    if (joining && last.complete()) {
        // Finishing the log can yield more events. The observer files them under the last entry,
        // which is this one, and adds none, so `last` stays valid.
        PieceObserver observer(into, options, kRecoveredPiece);
        Run run(piece_run_options(options), observer);
        run.begin_input(last.name);
        evtx::finish_chunk_ranges(last.tail, run.sink());
        add_unknown(last.unknown, run.take_unknown_sources());
        last.counts.add(counted_by_run(run.end_input()));
        // Written once all ranges and the finishing have added their counts, so each source gets
        // one note with its total.
        for (const auto& [source, count] : last.unknown)
            last.messages.push_back(
                {ProblemKind::kNote, last.name, {}, {}, unknown_source_note(source, count)});
        // Their content has gone into the notes and the events, so a finished entry carries
        // neither further.
        last.unknown.clear();
        last.tail = {};
    }
}

// Works in three steps: counts and tallies from the facts, then the origins of the duplicates,
// then one section an input and the closing part. It changes nothing, so a piece can be rendered
// again or joined further.
PartialOutput PartialSummary::render(bool json, bool quiet, bool filters) const {
    const State& state = *state_;
    PartialOutput result;
    StringSink out;
    const auto renderer =
        make_renderer(json ? OutputFormat::kJson : OutputFormat::kText, false, out);
    const bool several = several_inputs(state.inputs, state.bundles);
    const std::size_t entries = state.entries.size();

    // What the events tell of each input, once every input is known: tallied
    // by input and group first, since there are far fewer of those.
    struct Tally {
        std::uint64_t count = 0;
        std::int64_t first_seen = 0;
        std::int64_t last_seen = 0;
    };
    std::vector<Counts> counts(entries);
    std::map<std::pair<std::uint32_t, std::uint32_t>, Tally> tallies;
    for (const Fact& fact : state.firsts) {
        Counts& of_input = counts[fact.input];
        // An event filtered out is counted both as decoded and as filtered, but gets no tally and
        // so appears in no overview row.
        ++of_input.decoded;
        if (!fact.kept) {
            ++of_input.filtered;
            continue;
        }
        // A new tally already holds the event, hence the `continue` below. Events at times 50, 20
        // and 90 give first (1, 50, 50), then (2, 20, 50), then (3, 20, 90).
        const auto [at, added] =
            tallies.try_emplace({fact.input, fact.group}, Tally{1, fact.time, fact.time});
        if (added) continue;
        Tally& tally = at->second;
        ++tally.count;
        tally.first_seen = std::min(tally.first_seen, fact.time);
        tally.last_seen = std::max(tally.last_seen, fact.time);
    }
    std::vector<Summary> summaries(entries);
    Summary total_summary;
    for (const auto& [where, tally] : tallies) {
        const Group& group = state.groups[where.second];
        const SummaryRow row{group.computer, group.family,     group.adapter,  group.kind,
                             tally.count,    tally.first_seen, tally.last_seen};
        summaries[where.first].add(row);
        total_summary.add(row);
    }
    // For each input, the inputs in which its duplicates were first read, with how many came from
    // each.
    std::vector<std::map<std::uint32_t, std::uint64_t>> origins(entries);
    for (const Duplicate& duplicate : state.duplicates) {
        ++counts[duplicate.input].duplicates;
        // Looked up only now, when joining has settled the first readings. at() throws for a key
        // without one, which merge and deserialize don't let happen.
        ++origins[duplicate.input][state.firsts[state.first_of.at(duplicate.key)].input];
    }
    const auto origin = [&](std::size_t input) {
        std::vector<std::string_view> names;
        // The map is ordered by entry index, so the names come in the order of the inputs, each
        // entry once.
        for (const auto& from : origins[input]) names.push_back(state.entries[from.first].name);
        return origin_text(names);
    };
    Counts total;
    for (std::size_t i = 0; i < entries; ++i) {
        const Entry& entry = state.entries[i];
        for (const Problem& message : entry.messages) {
            if (message.kind == ProblemKind::kNote && quiet) continue;
            result.messages.push_back(problem_text(message));
            result.problems.push_back(message);
        }
        // The entry's counts and those from the facts fill different fields, because
        // counted_by_run has set the latter to 0 in the entry.
        counts[i].add(entry.counts);
        // Added before a bundle's problem is skipped below, so that its failure still reaches the
        // session's totals.
        total.add(counts[i]);
        // A bundle's own problem is no input of its own: it has no counts line.
        if (entry.bundle_problem || !several) continue;
        renderer->begin_input(entry.name);
        const auto line = input_counts_line(counts[i], filters, origin(i));
        if (!quiet && line) result.messages.push_back(entry.name + ": " + *line);
        renderer->summary(entry.name, summaries[i].rows(), SummaryScope::kInput);
    }
    // Names the session's end when there is just one input; session_end is also told whether there
    // are several.
    const std::string only = entries > 0 ? state.entries.front().name : std::string();
    const SessionEnd end = session_end(total, several, filters, only, several ? "" : origin(0));
    write_end(end, total_summary.rows(), json, quiet, *renderer, out, result);
    return result;
}

// Gives the ordinals of the piece's events that are still first readings after the joining and
// pass the filters. Called on the joined summary, it picks which of the piece's own event lines to
// write.
std::vector<std::uint32_t> PartialSummary::first_events(std::uint32_t piece) const {
    std::vector<std::uint32_t> ordinals;
    for (const Fact& fact : state_->firsts)
        if (fact.piece == piece && fact.kept) ordinals.push_back(fact.ordinal);
    return ordinals;
}

// Only the lines this piece wrote itself: merge doesn't take over those of the later piece.
const std::vector<std::pair<std::uint32_t, std::string>>& PartialSummary::event_lines() const {
    return state_->lines;
}

// Writes the fields in the very order in which deserialize reads them, each list after its length.
// A field added in one must be added at the same place in the other.
std::string PartialSummary::serialize() const {
    const State& state = *state_;
    wire::Writer out;
    out.text(kMagic);
    out.u32(state.inputs);
    out.u8(state.bundles ? 1 : 0);
    out.u64(state.entries.size());
    for (const Entry& entry : state.entries) {
        out.u8(static_cast<std::uint8_t>(entry.bundle_problem ? 1 : 0));
        out.text(entry.name);
        out.u32(entry.position);
        // Six counts only: decoded, filtered and duplicates are worked out again from the facts.
        for (const std::uint64_t count :
             {entry.counts.read, entry.counts.recovered, entry.counts.skipped,
              entry.counts.unreadable, entry.counts.not_read, entry.counts.bundles_damaged})
            out.u64(count);
        out.u64(entry.messages.size());
        for (const Problem& message : entry.messages) out.problem(message);
        out.u32(entry.range_first);
        out.u32(entry.ranges_here);
        out.u32(entry.ranges);
        out.u64(entry.unknown.size());
        for (const auto& [source, count] : entry.unknown) {
            out.text(source);
            out.u64(count);
        }
        // Needed while ranges are still to be joined; after the last one merge has emptied it.
        out.u64(entry.tail.live.ranges().size());
        for (const auto& [first, last] : entry.tail.live.ranges()) {
            out.u64(first);
            out.u64(last);
        }
        out.u64(entry.tail.recovered.size());
        for (const LogEvent& event : entry.tail.recovered) out.event(event);
        out.u64(entry.tail.past_header);
        out.u64(entry.tail.next_record);
    }
    // Groups and first readings are written in index order. Their lookup maps aren't written,
    // since deserialize can rebuild them from the positions.
    out.u64(state.groups.size());
    for (const Group& group : state.groups) {
        out.text(group.computer);
        out.text(group.family);
        out.optional_text(group.adapter);
        out.text(group.kind);
    }
    const auto key = [&](const DuplicateKey& k) {
        out.u64(k.hash);
        out.i64(k.time_generated);
        out.i64(k.time_written);
        out.u32(k.record_number);
        out.u32(k.event_id);
    };
    out.u64(state.firsts.size());
    for (const Fact& fact : state.firsts) {
        key(fact.key);
        out.i64(fact.time);
        out.u32(fact.group);
        out.u32(fact.input);
        out.u32(fact.piece);
        out.u32(fact.ordinal);
        out.u8(fact.kept ? 1 : 0);
    }
    out.u64(state.duplicates.size());
    for (const Duplicate& duplicate : state.duplicates) {
        key(duplicate.key);
        out.u32(duplicate.input);
    }
    out.u64(state.lines.size());
    for (const auto& [ordinal, line] : state.lines) {
        out.u32(ordinal);
        out.text(line);
    }
    return std::move(out.bytes());
}

// Rebuilds the piece and checks the rules the other methods count on without testing: indexes in
// range, no group or first reading twice, and no duplicate without a first reading.
PartialSummary PartialSummary::deserialize(std::string_view bytes) {
    wire::Reader in(bytes);
    if (in.text() != kMagic) in.fail("no signature");
    PartialSummary partial;
    State& state = *partial.state_;
    state.inputs = in.u32();
    state.bundles = in.flag();
    state.entries.resize(in.count(16));
    for (Entry& entry : state.entries) {
        const std::uint8_t flags = in.u8();
        entry.bundle_problem = (flags & 1) != 0;
        entry.name = in.text();
        entry.position = in.u32();
        for (std::uint64_t* count :
             {&entry.counts.read, &entry.counts.recovered, &entry.counts.skipped,
              &entry.counts.unreadable, &entry.counts.not_read, &entry.counts.bundles_damaged})
            *count = in.u64();
        entry.messages.resize(in.count(wire::kLeastProblemBytes));
        for (Problem& message : entry.messages) {
            message = in.problem();
            // A message of an entry bears the entry's name, so it is set from there.
            message.input = entry.name;
        }
        entry.range_first = in.u32();
        entry.ranges_here = in.u32();
        entry.ranges = in.u32();
        // complete() tests for equality, so an entry past its total would never count as complete.
        if (entry.ranges_here > entry.ranges) in.fail("more ranges read than planned");
        entry.unknown.resize(in.count(16));
        for (auto& [source, count] : entry.unknown) {
            source = in.text();
            count = in.u64();
        }
        for (std::size_t r = in.count(16); r > 0; --r) {
            const std::uint64_t first = in.u64();
            const std::uint64_t last = in.u64();
            entry.tail.live.add_range({first, last});
        }
        entry.tail.recovered.resize(in.count(64));
        for (LogEvent& event : entry.tail.recovered) event = in.event();
        entry.tail.past_header = in.u64();
        entry.tail.next_record = in.u64();
    }
    // The number is the least a group takes up: three texts with 8 bytes of length each, and one
    // byte for the optional adapter, make 25.
    state.groups.resize(in.count(25));
    for (std::size_t g = 0; g < state.groups.size(); ++g) {
        Group& group = state.groups[g];
        group.computer = in.text();
        group.family = in.text();
        group.adapter = in.optional_text();
        group.kind = in.text();
        // Restores the index from the position. A group listed twice would leave a number in the
        // vector that the map doesn't lead to.
        if (!state.group_index.try_emplace(group, static_cast<std::uint32_t>(g)).second)
            in.fail("a group given twice");
    }
    const auto key = [&] {
        DuplicateKey k;
        k.hash = in.u64();
        k.time_generated = in.i64();
        k.time_written = in.i64();
        k.record_number = in.u32();
        k.event_id = in.u32();
        return k;
    };
    // render uses these indexes on its vectors without a test of its own.
    const auto check_input = [&](std::uint32_t input) {
        if (input >= state.entries.size()) in.fail("an event of no input");
    };
    // A fact takes 57 bytes: 32 for the key, 8 for the time, four numbers of 4 and one for the
    // flag. A duplicate below takes 32 and 4, so 36. These must follow any change in serialize.
    const std::size_t firsts = in.count(57);
    state.firsts.reserve(firsts);
    for (std::size_t f = 0; f < firsts; ++f) {
        Fact fact;
        fact.key = key();
        fact.time = in.i64();
        fact.group = in.u32();
        fact.input = in.u32();
        fact.piece = in.u32();
        fact.ordinal = in.u32();
        fact.kept = in.flag();
        check_input(fact.input);
        if (fact.group >= state.groups.size()) in.fail("an event of no group");
        if (!state.first_of.try_emplace(fact.key, static_cast<std::uint32_t>(f)).second)
            in.fail("an event first read twice");
        state.firsts.push_back(fact);
    }
    state.duplicates.resize(in.count(36));
    for (Duplicate& duplicate : state.duplicates) {
        duplicate.key = key();
        duplicate.input = in.u32();
        check_input(duplicate.input);
        // Holds up the rule on which render's lookup of the first reading depends.
        if (!state.first_of.contains(duplicate.key)) in.fail("a duplicate of no event");
    }
    state.lines.resize(in.count(12));
    for (auto& [ordinal, line] : state.lines) {
        ordinal = in.u32();
        line = in.text();
    }
    if (!in.at_end()) in.fail("bytes after its end");
    return partial;
}

// Duplicates decided where the keys are partitioned: the piece hands out its
// events as columns and keeps the rest, which renders each input once the
// partitions have said what of it was read first.

std::uint64_t group_hash(std::string_view computer, std::string_view family,
                         const std::optional<std::string>& adapter, std::string_view kind) {
    // FNV-1a: the same on every machine and build, unlike std::hash.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    // The closing byte marks where a text ends, so "ab" with "c" and "a" with "bc" hash
    // differently.
    const auto mix = [&](std::string_view text, std::uint8_t end) {
        for (const char c : text) hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ULL;
        hash = (hash ^ end) * 0x100000001b3ULL;
    };
    mix(computer, 0);
    mix(family, 0);
    // The closing byte also tells a missing adapter (2) from one with an empty name (1).
    mix(adapter ? std::string_view(*adapter) : std::string_view(), adapter ? 1 : 2);
    mix(kind, 0);
    return hash;
}

PieceKeys PartialSummary::keys() const {
    const State& state = *state_;
    // A bundle's members share its position: they are told apart by their order.
    std::vector<std::uint64_t> input(state.entries.size());
    std::vector<std::uint64_t> range(state.entries.size());
    for (std::size_t e = 0; e < state.entries.size(); ++e) {
        const Entry& entry = state.entries[e];
        std::uint64_t member = 0;
        // Counts the entries just before this one that share its position, which is the member's
        // place in its bundle.
        for (std::size_t before = e;
             before > 0 && state.entries[before - 1].position == entry.position; --before)
            ++member;
        // The position fills the upper 32 bits and the member the lower, so inputs sort as given:
        // the third member at position 3 gets 3 * 2^32 + 2, or 12884901890.
        input[e] = std::uint64_t{entry.position} << 32 | member;
        // Events of a range, or, once the ranges are joined, those recovered after them all.
        range[e] = entry.ranges_here == 1  ? entry.range_first
                   : entry.ranges_here > 1 ? entry.ranges
                                           : 0;
    }
    std::vector<std::uint64_t> groups(state.groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const Group& group = state.groups[g];
        groups[g] = group_hash(group.computer, group.family, group.adapter, group.kind);
    }
    PieceKeys keys;
    const std::size_t rows = state.firsts.size() + state.duplicates.size();
    for (auto* column : {&keys.hash, &keys.input, &keys.order, &keys.group}) column->reserve(rows);
    // Adds one value to every column, so the same index means the same event in all of them.
    // `entry` stays this piece's own index, the one render_inputs looks up in a DecidedRow.
    const auto row = [&](const DuplicateKey& key, std::uint32_t entry, std::uint64_t order,
                         std::int64_t time, std::uint64_t group, bool kept, bool again) {
        keys.hash.push_back(key.hash);
        keys.time_generated.push_back(key.time_generated);
        keys.time_written.push_back(key.time_written);
        keys.record_number.push_back(key.record_number);
        keys.event_id.push_back(key.event_id);
        keys.entry.push_back(entry);
        keys.input.push_back(input[entry]);
        keys.order.push_back(order);
        keys.time.push_back(time);
        keys.group.push_back(group);
        keys.kept.push_back(kept ? 1 : 0);
        keys.read_again.push_back(again ? 1 : 0);
    };
    // The order puts the range above the ordinal: event 5 of range 2 gets 2 * 2^32 + 5, or
    // 8589934597, and comes after all of range 1.
    for (const Fact& fact : state.firsts)
        row(fact.key, fact.input, range[fact.input] << 32 | fact.ordinal, fact.time,
            groups[fact.group], fact.kept, false);
    // The largest order puts an event read again behind the first reading of its key in the same
    // input. Its time and group are 0 as it never makes an overview row.
    for (const Duplicate& duplicate : state.duplicates)
        row(duplicate.key, duplicate.input, ~std::uint64_t{0}, 0, 0, false, true);
    return keys;
}

// Copies all but the facts, duplicates and event lines. Entries and groups keep their order, so
// the entry indexes and group hashes that keys gave out still fit.
PartialSummary PartialSummary::head() const {
    PartialSummary head;
    State& into = *head.state_;
    const State& from = *state_;
    into.entries = from.entries;
    into.groups = from.groups;
    into.group_index = from.group_index;
    into.inputs = from.inputs;
    into.bundles = from.bundles;
    return head;
}

std::uint32_t PartialSummary::inputs() const {
    return state_->inputs;
}
bool PartialSummary::bundles() const {
    return state_->bundles;
}

std::vector<RenderedInput> PartialSummary::render_inputs(const std::vector<DecidedInput>& decided,
                                                         const std::vector<DecidedRow>& rows,
                                                         bool json, bool quiet,
                                                         bool several) const {
    const State& state = *state_;
    // Fewer decisions than entries are accepted; the entries past the end get nothing added to
    // their counts.
    if (decided.size() > state.entries.size())
        throw std::invalid_argument("decisions for more inputs than the piece has");
    std::unordered_map<std::uint64_t, std::uint32_t> group_of;
    for (std::size_t g = 0; g < state.groups.size(); ++g) {
        const Group& group = state.groups[g];
        // Decisions name a group by its hash alone, so two groups with one hash couldn't be told
        // apart and are refused.
        if (!group_of
                 .try_emplace(group_hash(group.computer, group.family, group.adapter, group.kind),
                              static_cast<std::uint32_t>(g))
                 .second)
            throw std::invalid_argument("two groups of the same name");
    }
    std::vector<Summary> summaries(state.entries.size());
    for (const DecidedRow& row : rows) {
        const auto group = group_of.find(row.group);
        if (row.entry >= state.entries.size() || group == group_of.end())
            throw std::invalid_argument("a decision of no input or group of the piece");
        const Group& named = state.groups[group->second];
        summaries[row.entry].add(SummaryRow{named.computer, named.family, named.adapter, named.kind,
                                            row.count, row.first_seen, row.last_seen});
    }
    std::vector<RenderedInput> rendered(state.entries.size());
    for (std::size_t i = 0; i < state.entries.size(); ++i) {
        const Entry& entry = state.entries[i];
        RenderedInput& out = rendered[i];
        out.name = entry.name;
        out.bundle_problem = entry.bundle_problem;
        for (const Problem& message : entry.messages) {
            if (message.kind == ProblemKind::kNote && quiet) continue;
            out.messages.push_back(problem_text(message));
            out.problems.push_back(message);
        }
        // Holds the run's own counts, with 0 for the three that the decisions add below.
        out.counts = entry.counts;
        // Its messages and counts are passed on, but it gets neither rows nor a section.
        if (entry.bundle_problem) continue;
        if (i < decided.size()) {
            out.counts.decoded += decided[i].decoded;
            out.counts.filtered += decided[i].filtered;
            out.counts.duplicates += decided[i].duplicates;
        }
        // Handed over even when no section is written, because render_rendered builds the total
        // overview from them.
        out.rows = summaries[i].rows();
        if (!several) continue;
        // A sink and renderer for each input keep the sections apart, so they can be put together
        // later in the order of the inputs.
        StringSink sink;
        const auto renderer =
            make_renderer(json ? OutputFormat::kJson : OutputFormat::kText, false, sink);
        renderer->begin_input(entry.name);
        renderer->summary(entry.name, out.rows, SummaryScope::kInput);
        out.section = std::move(sink.text());
    }
    return rendered;
}

// Joins what render_inputs gave for the pieces, in the order of `inputs`. Messages, sections and
// totals follow that order, and write_end adds the closing part.
PartialOutput render_rendered(const std::vector<RenderedInput>& inputs,
                              const std::vector<std::vector<std::string>>& origins, bool several,
                              bool json, bool quiet, bool filters) {
    if (origins.size() != inputs.size())
        throw std::invalid_argument("origins for another number of inputs");
    PartialOutput result;
    const auto origin = [&](std::size_t input) {
        const std::vector<std::string_view> names(origins[input].begin(), origins[input].end());
        return origin_text(names);
    };
    Counts total;
    Summary total_summary;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const RenderedInput& input = inputs[i];
        result.messages.insert(result.messages.end(), input.messages.begin(), input.messages.end());
        result.problems.insert(result.problems.end(), input.problems.begin(), input.problems.end());
        // Comes before the skip below, so that a bundle's problem counts in the totals here as it
        // does in render.
        total.add(input.counts);
        // A bundle's own problem is no input of its own: it has no counts line.
        if (input.bundle_problem) continue;
        for (const SummaryRow& row : input.rows) total_summary.add(row);
        if (!several) continue;
        const auto line = input_counts_line(input.counts, filters, origin(i));
        if (!quiet && line) result.messages.push_back(input.name + ": " + *line);
        result.output += input.section;
    }
    StringSink out;
    const auto renderer =
        make_renderer(json ? OutputFormat::kJson : OutputFormat::kText, false, out);
    const std::string only = inputs.empty() ? std::string() : inputs.front().name;
    // origin(0) is asked for only when there is exactly one input to report, and not when the list
    // is empty.
    const SessionEnd end =
        session_end(total, several, filters, only, several || inputs.empty() ? "" : origin(0));
    write_end(end, total_summary.rows(), json, quiet, *renderer, out, result);
    return result;
}

}  // namespace zivirozo::logs
