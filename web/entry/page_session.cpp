/*
 * Adds up the counts of the runs as they end and keeps only the newest run's name and origin, from
 * which write_end makes the closing JSON without changing any state.
 */
#include "page_session.h"

#include "zivirozo/logs/session.h"

namespace zivirozo::web {

void PageSession::input_ended(const logs::Run& run) {
    total_.add(run.total_counts());
    // Replaced, not gathered: after inputs A and B, B's name stays while total_ holds the counts
    // of both.
    last_name_ = run.input_name();
    last_origin_ = run.duplicates_origin();
}

void PageSession::write_end(JsonWriter& out) const {
    // Depends on inputs given and bundles met, not on how many runs have ended.
    const bool several = logs::several_inputs(inputs_given_, bundle_met_);
    const logs::SessionEnd end =
        logs::session_end(total_, several, false, last_name_, last_origin_);
    out.begin_object();
    out.key("end");
    out.begin_object();
    out.key("name");
    out.string(end.name);
    out.key("summary_name");
    out.string(end.summary_name);
    out.key("several");
    out.boolean(several);
    // With one input, its own counts line is the closing one.
    out.key("counts_line");
    several&& end.counts_line ? out.string(*end.counts_line) : out.null();
    out.key("all_left_out");
    end.all_left_out ? out.string(*end.all_left_out) : out.null();
    out.key("outcome");
    out.string(logs::outcome_name(end.outcome));
    out.key("exit_code");
    out.number(std::int64_t{end.exit_code});
    out.end_object();
    out.end_object();
}

}  // namespace zivirozo::web
