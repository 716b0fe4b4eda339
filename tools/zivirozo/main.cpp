// zivirozo: decodes the adapter controller errors in Windows event logs.
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "zivirozo/logs/bundle.h"

#include "json_lines_filter.h"
#include "live_log.h"
#include "options.h"
#include "output_stream.h"
#include "platform.h"
#include "progress.h"
#include "windows/command_line.h"
#include "windows/console.h"
#include "windows/wildcards.h"
#include "zivirozo/logs/run.h"

namespace zivirozo::cli {
namespace {

// The command line's front of a run: the events rendered on standard output,
// the problems, counts and progress on standard error.
class Front final : public logs::RunObserver {
  public:
    explicit Front(const Options& options)
        : options_(options),
          stream_(stdout),
          renderer_(logs::make_renderer(options.format, options.crlf, stream_)),
          progress_(stderr, !options.quiet && stderr_is_terminal() && !stdout_is_stderr_terminal()),
          run_(options.run, *this) {
        // Windows: a console on standard output gets the text as UTF-16.
        stream_.use_console(options.crlf && options.format == logs::OutputFormat::kText
                                ? ConsoleEncoding::kCp1252
                                : ConsoleEncoding::kUtf8);
    }

    // A log, or a bundle (gzip, zip, tar) whose members are read as inputs of
    // their own; opened once, so that standard input can be either.
    void decode_input(const std::string& path) {
        const std::string name = path == "-" ? "(standard input)" : path;
        std::string why;
        const std::unique_ptr<logs::ByteSource> source = logs::open_input(path, why);
        if (source) {
            if (logs::peek_bundle(*source) != logs::BundleKind::kNone) {
                bundles_ = true;
                BundleMembers members(*this);
                logs::read_bundle(name, *source, members);
                return;
            }
        }
        if (several_inputs()) renderer_->begin_input(name);
        progress_.start(name);
        // An input that cannot be opened is said as the run says it.
        if (source)
            run_.read_input(name, *source);
        else
            run_.read_path(path);
        progress_.clear();
        end_input();
    }

    void decode_live(const std::string& log) {
        run_.begin_input(log + " event log");
        progress_.start(run_.input_name());
        if (!read_live_log(log, run_.sink())) ++not_read_;
        progress_.clear();
        const logs::Counts& counts = run_.end_input();
        if (counts.read == 0 && counts.unreadable == 0)
            note(run_.input_name(), "the event log holds no records");
        end_input();
    }

    void decode_data(const std::string& hex_text) {
        run_.begin_input("--data");
        logs::LogEvent event;
        event.source = options_.source;
        event.event_id = options_.event_id;
        event.event_type = logs::event_type::kError;
        event.strings = options_.strings;
        std::string text = hex_text;
        bool decoded = false;
        if (hex_text == "-") {
            logs::Bytes bytes;
            std::string why;
            if (!logs::load_input("-", bytes, why)) {
                problem({logs::Problem::Kind::kUnreadable, "--data", "standard input", why});
                ++not_read_;
                run_.end_input();
                return;
            }
            text.assign(bytes.begin(), bytes.end());
        }
        decoded = run_.decode_hex(text, hex_text == "-" ? "standard input" : "the argument", event);
        const logs::Counts& counts = run_.end_input();
        if (!decoded && counts.outcome() == logs::Outcome::kComplete)
            note("--data", std::string(logs::kNotTakenNote) + "; see --alias");
    }

    int finish() {
        const logs::Counts& total = run_.total_counts();
        if (options_.run.summary && !options_.data)
            renderer_->summary(several_inputs() ? "(all inputs)" : run_.input_name(),
                               run_.total_summary().rows(), logs::SummaryScope::kAllInputs);
        // An empty answer must not pass for a log without adapter events,
        // even when nothing goes to standard error.
        if (options_.run.filters.any() && total.decoded > 0 && total.filtered == total.decoded) {
            if (options_.format == logs::OutputFormat::kText)
                renderer_->all_left_out(total.decoded);
            else
                std::fprintf(
                    stderr, "zivirozo: the filters left out %s\n",
                    total.decoded == 1
                        ? "the 1 decoded event"
                        : ("all " + std::to_string(total.decoded) + " decoded events").c_str());
        }
        stream_.flush();
        // Whoever read the output has all they wanted (`zivirozo big.evtx | head`).
        if (stream_.closed()) return exit_code_for(total);
        if (stream_.failed()) {
            std::fprintf(stderr, "zivirozo: cannot write the output: %s\n",
                         stream_.error().c_str());
        }
        if (!options_.data)
            report_counts(several_inputs() ? "all inputs" : run_.input_name(), total, true,
                          several_inputs() ? std::string() : run_.duplicates_origin());
        return stream_.failed() ? exit_code::kUnreadable : exit_code_for(total);
    }

    bool stopped() const override { return stream_.failed(); }

  private:
    bool several_inputs() const { return options_.inputs.size() > 1 || bundles_; }

    // The members of a bundle, each read as an input.
    class BundleMembers final : public logs::BundleVisitor {
      public:
        explicit BundleMembers(Front& front) : front_(front) {}
        void member(std::string_view name, logs::ByteSource& source) override {
            ++members_;
            front_.renderer_->begin_input(name);
            front_.progress_.start(name);
            front_.run_.read_input(name, source);
            front_.progress_.clear();
            front_.end_input();
        }
        void problem(std::string_view name, std::string_view what) override {
            front_.problem({logs::Problem::Kind::kUnreadable, name, {}, what});
            // A bundle that gave nothing was not read; one cut short is damaged.
            if (members_ == 0)
                ++front_.not_read_;
            else
                front_.bundle_damaged_ = true;
        }

      private:
        Front& front_;
        std::uint64_t members_ = 0;
    };

    int exit_code_for(const logs::Counts& total) const {
        if (not_read_ > 0) return exit_code::kUnreadable;
        if (bundle_damaged_) return exit_code::kDamaged;
        switch (total.outcome()) {
            case logs::Outcome::kComplete:
                return exit_code::kSuccess;
            case logs::Outcome::kDamaged:
                return exit_code::kDamaged;
            case logs::Outcome::kNotRead:
                break;
        }
        return exit_code::kUnreadable;
    }

    void event(const logs::RunEvent& event) override {
        if (!event.decoded)
            renderer_->not_decoded(event.record);
        else if (options_.events)
            renderer_->decoded(event.record, event.text);
    }

    void problem(const logs::Problem& problem) override {
        if (problem.kind == logs::Problem::Kind::kNote) {
            note(problem.input, problem.what);
            return;
        }
        progress_.clear();
        if (problem.where.empty())
            std::fprintf(stderr, "zivirozo: %.*s: %.*s\n", static_cast<int>(problem.input.size()),
                         problem.input.data(), static_cast<int>(problem.what.size()),
                         problem.what.data());
        else
            std::fprintf(stderr, "zivirozo: %.*s: %.*s: %.*s\n",
                         static_cast<int>(problem.input.size()), problem.input.data(),
                         static_cast<int>(problem.where.size()), problem.where.data(),
                         static_cast<int>(problem.what.size()), problem.what.data());
    }

    void progress(std::uint64_t done, std::uint64_t total) override {
        progress_.update(done, total);
    }

    void note(std::string_view input, std::string_view what) {
        if (options_.quiet) return;
        progress_.clear();
        std::fprintf(stderr, "zivirozo: %.*s: %.*s\n", static_cast<int>(input.size()), input.data(),
                     static_cast<int>(what.size()), what.data());
    }

    // The counts of an input, and its overview, when there are several.
    void end_input() {
        if (!several_inputs()) return;
        report_counts(run_.input_name(), run_.input_counts(), false, run_.duplicates_origin());
        if (options_.run.summary)
            renderer_->summary(run_.input_name(), run_.input_summary().rows(),
                               logs::SummaryScope::kInput);
    }

    // An input not read at all has had its problem said, and has no counts;
    // the counts over several inputs say how many were not read.
    void report_counts(std::string_view name, const logs::Counts& counts, bool total,
                       const std::string& duplicates_origin = {}) const {
        const std::uint64_t inputs_not_read = counts.not_read + (total ? not_read_ : 0);
        if (options_.quiet || stream_.closed()) return;
        if (inputs_not_read > 0 && !(total && several_inputs())) return;
        const std::string text = logs::counts_text(counts, options_.run.filters.any(),
                                                   duplicates_origin, inputs_not_read);
        std::fprintf(stderr, "zivirozo: %.*s: %s\n", static_cast<int>(name.size()), name.data(),
                     text.c_str());
    }

    const Options& options_;
    OutputStream stream_;
    std::unique_ptr<logs::Renderer> renderer_;
    Progress progress_;
    logs::Run run_;
    // Inputs not read at all outside the run: --data's standard input, the live log.
    std::uint64_t not_read_ = 0;
    bool bundles_ = false;         // a bundle was opened: its members are inputs
    bool bundle_damaged_ = false;  // a bundle was cut short after some members
};

}  // namespace
}  // namespace zivirozo::cli

int main(int argc, char** argv) {
    using namespace zivirozo::cli;
    ignore_broken_pipe();
    // Windows: the console set up for the run, the arguments taken as UTF-16
    // and carried as UTF-8, patterns expanded here (windows/).
    const ConsoleSession console;
    Utf8Arguments arguments(argc, argv);
    const auto parsed = parse_options(arguments.argc(), arguments.argv());
    if (const int* code = std::get_if<int>(&parsed)) return *code;
    Options options = std::get<Options>(parsed);
    ExpandedInputs expanded = expand_wildcards(options.inputs);
    options.inputs = std::move(expanded.inputs);
    for (const std::string& pattern : expanded.unmatched)
        std::fprintf(stderr, "zivirozo: %s: no file matches\n", pattern.c_str());
    const int unmatched_code =
        expanded.unmatched.empty() ? exit_code::kSuccess : exit_code::kUnreadable;
    // Nothing left to read when every input was a pattern that matched nothing.
    if (options.inputs.empty() && !expanded.unmatched.empty()) return unmatched_code;

    binary_stdout();
    if (options.filter) return run_json_filter(options);
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    Front front(options);
    if (options.data) {
        front.decode_data(*options.data);
    } else if (options.live) {
        front.decode_live(*options.live);
    } else {
        for (const std::string& input : options.inputs) {
            front.decode_input(input);
            // Windows: standard error on a console is buffered (windows/console.h).
            std::fflush(stderr);
            if (front.stopped()) break;
        }
    }
    const int code = front.finish();
    return code != exit_code::kSuccess ? code : unmatched_code;
}
