#include "zivirozo/logs/session.h"

#include <memory>

#include "logs/bundle/members.h"
#include "zivirozo/logs/bundle.h"

namespace zivirozo::logs {

bool is_bundle(std::span<const std::uint8_t> head) {
    return bundles_supported() && recognise_bundle(head) != BundleKind::kNone;
}

std::optional<std::string> input_counts_line(const Counts& counts, bool filtered,
                                             std::string_view duplicates_origin) {
    if (counts.not_read > 0) return std::nullopt;
    return counts_text(counts, filtered, duplicates_origin, 0);
}

std::optional<std::string> all_left_out_text(const Counts& total, bool filtered) {
    if (!filtered || total.decoded == 0 || total.filtered != total.decoded) return std::nullopt;
    return total.decoded == 1
               ? std::string("the filters left out the 1 decoded event")
               : "the filters left out all " + std::to_string(total.decoded) + " decoded events";
}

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

class Session::Members final : public MemberHooks {
  public:
    explicit Members(Session& session) : session_(session) {}
    void member_begins(std::string_view name) override {
        session_.observer_.input_begins(name, true);
    }
    void member_ends() override { session_.report_input(); }

  private:
    Session& session_;
};

Session::Session(RunOptions options, SessionObserver& observer, std::size_t inputs_given)
    : observer_(observer),
      run_(options, observer),
      inputs_given_(inputs_given),
      filtered_(options.filters.any()),
      summary_(options.summary) {}

void Session::read_path(const std::string& path) {
    const std::string name = path == "-" ? "(standard input)" : path;
    std::string why;
    const std::unique_ptr<ByteSource> source = open_input(path, why);
    if (source) {
        read_source(name, *source);
        return;
    }
    observer_.input_begins(name, several());
    run_.input_problem(name, ProblemKind::kCannotOpen, {}, "cannot read: " + why);
    report_input();
}

void Session::read_source(std::string_view name, ByteSource& input) {
    if (peek_bundle(input) != BundleKind::kNone) {
        bundle_met_ = true;
        Members members(*this);
        read_members(run_, name, input, &members);
        return;
    }
    observer_.input_begins(name, several());
    run_.read_input(name, input);
    report_input();
}

void Session::begin_input(std::string_view name) {
    observer_.input_begins(name, several());
    run_.begin_input(name);
}

const Counts& Session::end_input(bool read) {
    if (!read && run_.input_counts().not_read == 0) run_.input_not_read();
    const Counts& counts = run_.end_input();
    report_input();
    return counts;
}

void Session::report_input() {
    const bool named = several();
    const Counts& counts = run_.input_counts();
    observer_.input_ends(
        {run_.input_name(), counts,
         named ? input_counts_line(counts, filtered_, run_.duplicates_origin()) : std::nullopt,
         named && summary_ ? &run_.input_summary() : nullptr});
}

SessionEnd Session::end() const {
    return session_end(run_.total_counts(), several(), filtered_, run_.input_name(),
                       run_.duplicates_origin());
}

}  // namespace zivirozo::logs
