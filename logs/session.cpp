/*
 * Reads a session's inputs one after another through a single run, and turns the run's counts into
 * the text, outcome and exit code shown at the end. An input whose head is that of a bundle is
 * read member by member, each member told to the observer as an input of its own; another input
 * goes straight to the run. The per-input report is built from what the run still holds of the
 * input just ended, so it has to come before the next input begins.
 */
#include "zivirozo/logs/session.h"

#include <memory>
#include <utility>

#include "logs/bundle/members.h"
#include "zivirozo/logs/bundle.h"

namespace zivirozo::logs {

// Without bundle support the answer is false for whatever the head holds.
bool is_bundle(std::span<const std::uint8_t> head) {
    return bundles_supported() && recognise_bundle(head) != BundleKind::kNone;
}

// Five records of which two decode, two are skipped and one repeats an earlier one give "5 records
// read, 2 decoded, 2 skipped, 0 unreadable, 1 duplicate skipped": a duplicate is in neither the
// decoded nor the skipped count. The filters' part depends on `filtered`, not on the count, so it
// is said even when they left out 0.
std::string counts_text(const Counts& counts, bool filtered, std::string_view duplicates_origin,
                        std::uint64_t inputs_not_read) {
    std::string text =
        std::to_string(counts.read) + (counts.read == 1 ? " record" : " records") + " read";
    if (counts.recovered > 0) text += " (" + std::to_string(counts.recovered) + " recovered)";
    text += ", " + std::to_string(counts.decoded) + " decoded, " + std::to_string(counts.skipped) +
            " skipped, " + std::to_string(counts.unreadable) + " unreadable";
    if (filtered)
        text += ", " + std::to_string(counts.filtered) + " decoded left out by the filters";
    if (counts.duplicates > 0) {
        text += ", " + std::to_string(counts.duplicates) +
                (counts.duplicates == 1 ? " duplicate" : " duplicates") + " skipped";
        if (!duplicates_origin.empty())
            text += " (read before from " + std::string(duplicates_origin) + ")";
    }
    if (inputs_not_read > 0)
        text += ", " + std::to_string(inputs_not_read) +
                (inputs_not_read == 1 ? " input" : " inputs") + " not read";
    return text;
}

std::string_view not_taken_note() {
    return "the event was not decoded: the library takes controller errors (event ID low word "
           "11) of the sources Halvoren and Tessvik only";
}

// An input that was not read gets no line, since its zeros would read as an empty log.
std::optional<std::string> input_counts_line(const Counts& counts, bool filtered,
                                             std::string_view duplicates_origin) {
    if (counts.not_read > 0) return std::nullopt;
    return counts_text(counts, filtered, duplicates_origin, 0);
}

// The run counts a filtered record as decoded too, so equal counts mean that no decoded record was
// kept: 3 decoded and 3 filtered give the text, 3 and 2 do not. With nothing decoded there is
// nothing to tell.
std::optional<std::string> all_left_out_text(const Counts& total, bool filtered) {
    if (!filtered || total.decoded == 0 || total.filtered != total.decoded) return std::nullopt;
    return total.decoded == 1
               ? std::string("the filters left out the 1 decoded event")
               : "the filters left out all " + std::to_string(total.decoded) + " decoded events";
}

// `only` and its duplicates' origin serve a session of one input; with several, the totals span
// them all and name no origin.
SessionEnd session_end(const Counts& total, bool several, bool filtered, std::string_view only,
                       std::string_view only_duplicates_origin) {
    SessionEnd end;
    end.name = several ? std::string(kAllInputs) : std::string(only);
    end.summary_name = several ? std::string(kAllInputsSummary) : std::string(only);
    // The one input not read has had its problem said, and has no counts.
    if (total.not_read == 0 || several)
        end.counts_line =
            counts_text(total, filtered, several ? "" : only_duplicates_origin, total.not_read);
    end.all_left_out = all_left_out_text(total, filtered);
    if (end.all_left_out) end.left_out = total.decoded;
    end.outcome = total.outcome();
    end.exit_code = outcome_exit_code(end.outcome);
    return end;
}

struct Session::Impl {
    // Each member of a bundle begins and ends as an input of its own.
    class Members final : public MemberHooks {
      public:
        explicit Members(Impl& session) : session_(session) {}
        void member_begins(std::string_view name) override {
            session_.observer_.input_begins(name, true);
        }
        void member_ends() override { session_.report_input(); }

      private:
        Impl& session_;
    };

    // The options are copied into the run, not moved: filtered_ and summary_ are initialised after
    // run_ and still read them.
    Impl(RunOptions options, SessionObserver& observer, std::size_t inputs_given)
        : observer_(observer),
          run_(options, observer),
          inputs_given_(inputs_given),
          filtered_(options.filters.any()),
          summary_(options.summary) {}

    bool several() const { return several_inputs(inputs_given_, bundle_met_); }
    void read_source(std::string_view name, ByteSource& input);
    void report_input();

    SessionObserver& observer_;
    Run run_;
    std::size_t inputs_given_;
    bool bundle_met_ = false;
    bool filtered_;
    bool summary_;
};

void Session::Impl::read_source(std::string_view name, ByteSource& input) {
    if (peek_bundle(input) != BundleKind::kNone) {
        // Set before the members are read, because each member's report asks several(), which
        // takes this into account.
        bundle_met_ = true;
        Members members(*this);
        read_members(run_, name, input, &members);
        return;
    }
    observer_.input_begins(name, several());
    run_.read_input(name, input);
    report_input();
}

// Call it once the run has ended the input and before it begins another, which clears the counts,
// the summary and the duplicates' origin read here.
void Session::Impl::report_input() {
    const bool named = several();
    const Counts& counts = run_.input_counts();
    observer_.input_ends(
        {run_.input_name(), counts,
         named ? input_counts_line(counts, filtered_, run_.duplicates_origin()) : std::nullopt,
         named && summary_ ? &run_.input_summary() : nullptr});
}

Session::Session(RunOptions options, SessionObserver& observer, std::size_t inputs_given)
    : impl_(std::make_unique<Impl>(std::move(options), observer, inputs_given)) {}
Session::~Session() = default;
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;

// The path itself is opened, "-" included; only the name shown is replaced.
void Session::read_path(const std::string& path) {
    const std::string name = path == "-" ? "(standard input)" : path;
    std::string why;
    const std::unique_ptr<ByteSource> source = open_input(path, why);
    if (source) {
        impl_->read_source(name, *source);
        return;
    }
    impl_->observer_.input_begins(name, several());
    impl_->run_.input_problem(name, ProblemKind::kCannotOpen, {}, "cannot read: " + why);
    impl_->report_input();
}

void Session::read_source(std::string_view name, ByteSource& input) {
    impl_->read_source(name, input);
}

// For a caller that feeds records itself: begin_input, then records into sink(), then end_input.
// No bundle is looked for on this way.
void Session::begin_input(std::string_view name) {
    impl_->observer_.input_begins(name, several());
    impl_->run_.begin_input(name);
}

RecordSink& Session::sink() {
    return impl_->run_.sink();
}

const Counts& Session::end_input(bool read) {
    Run& run = impl_->run_;
    // Counted before the run ends the input, which adds its counts to the total. A reader that has
    // already told a not-read problem left not_read at 1, and it stays 1, so the input is not
    // counted twice.
    if (!read && run.input_counts().not_read == 0) run.input_not_read();
    // These are the run's own counts, zeroed when the next input begins: copy them to keep them.
    const Counts& counts = run.end_input();
    impl_->report_input();
    return counts;
}

// The run begins and ends the input by itself, so the observer gets the problem but neither
// input_begins nor input_ends.
void Session::input_problem(std::string_view name, ProblemKind kind, const ProblemPlace& place,
                            std::string_view what) {
    impl_->run_.input_problem(name, kind, place, what);
}

Run& Session::run() {
    return impl_->run_;
}

const Run& Session::run() const {
    return impl_->run_;
}

bool Session::several() const {
    return impl_->several();
}

SessionEnd Session::end() const {
    const Run& run = impl_->run_;
    // The name and origin are those of the last input the run began, which is the right one when
    // there was just one.
    return session_end(run.total_counts(), several(), impl_->filtered_, run.input_name(),
                       run.duplicates_origin());
}

}  // namespace zivirozo::logs
