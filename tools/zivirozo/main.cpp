// zivirozo: decodes the adapter controller errors in Windows event logs.
#include <cstdio>
#include <memory>
#include <span>
#include <string>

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
#include "zivirozo/logs/session.h"

namespace zivirozo::cli {
namespace {

// The command line's front of a session: the events rendered on standard
// output, the problems, counts and progress on standard error.
class Front final : public logs::SessionObserver {
  public:
    explicit Front(const Options& options)
        : options_(options),
          stream_(stdout),
          renderer_(logs::make_renderer(options.format, options.crlf, stream_)),
          progress_(stderr, !options.quiet && stderr_is_terminal() && !stdout_is_stderr_terminal()),
          one_terminal_(stdout_is_stderr_terminal()),
          session_(options.run, *this, options.inputs.size()) {
        // Windows: a console on standard output gets the text as UTF-16.
        stream_.use_console(options.crlf && options.format == logs::OutputFormat::kText
                                ? ConsoleEncoding::kCp1252
                                : ConsoleEncoding::kUtf8);
    }

    // A log, or a bundle (gzip, zip, tar) whose members are read as inputs of
    // their own.
    void decode_input(const std::string& path) { session_.read_path(path); }

    void decode_live(const std::string& log) {
        session_.begin_input(log + " event log");
        const bool read = read_live_log(log, session_.sink());
        const logs::Counts& counts = session_.end_input(read);
        if (counts.read == 0 && counts.unreadable == 0)
            note(session_.run().input_name(), "the event log holds no records");
    }

    void decode_data(const std::string& hex_text) {
        logs::Run& run = session_.run();
        logs::LogEvent event;
        event.source = options_.source;
        event.event_id = options_.event_id;
        event.event_type = logs::event_type::kError;
        event.strings = options_.strings;
        std::string text = hex_text;
        if (hex_text == "-") {
            logs::Bytes bytes;
            std::string why;
            if (!logs::load_input("-", bytes, why)) {
                session_.input_problem("--data", logs::ProblemKind::kCannotOpen,
                                       logs::ProblemPlace::named(logs::PlacePart::kStandardInput),
                                       why);
                return;
            }
            text.assign(bytes.begin(), bytes.end());
        }
        run.begin_input("--data");
        const bool decoded = run.decode_hex(
            text, hex_text == "-" ? logs::PlacePart::kStandardInput : logs::PlacePart::kArgument,
            event);
        const logs::Counts& counts = run.end_input();
        if (!decoded && counts.outcome() == logs::Outcome::kComplete)
            note("--data", std::string(logs::not_taken_note()) + "; see --alias");
    }

    int finish() {
        const logs::SessionEnd end = session_.end();
        if (options_.run.summary && !options_.data)
            renderer_->summary(end.summary_name, session_.run().total_summary().rows(),
                               logs::SummaryScope::kAllInputs);
        // An empty answer must not pass for a log without adapter events,
        // even when nothing goes to standard error.
        if (end.all_left_out) {
            if (options_.format == logs::OutputFormat::kText)
                renderer_->all_left_out(end.left_out);
            else {
                to_stderr();
                logs::print_problem(stderr, logs::run_note(*end.all_left_out));
            }
        }
        stream_.flush();
        // Whoever read the output has all they wanted (`zivirozo big.evtx | head`).
        if (stream_.closed()) return end.exit_code;
        if (stream_.failed()) {
            std::fprintf(stderr, "zivirozo: cannot write the output: %s\n",
                         stream_.error().c_str());
        }
        if (!options_.data && end.counts_line) say(end.name, *end.counts_line);
        return stream_.failed() ? exit_code::kUnreadable : end.exit_code;
    }

    bool stopped() const override { return stream_.failed(); }

  private:
    void input_begins(std::string_view name, bool named) override {
        if (named) renderer_->begin_input(name);
        progress_.start(name);
    }

    // The counts of an input, and its overview, when there are several.
    void input_ends(const logs::InputReport& report) override {
        to_stderr();
        if (report.counts_line) say(report.name, *report.counts_line);
        if (report.summary && options_.run.summary)
            renderer_->summary(report.name, report.summary->rows(), logs::SummaryScope::kInput);
    }

    void event(const logs::RunEvent& event) override {
        if (!event.decoded)
            renderer_->not_decoded(event.record);
        else if (options_.events)
            renderer_->decoded(event.record, event.text);
    }

    // The events written on the threads that read them, each thread with a
    // renderer of its own; their text comes back in order to write_text().
    class Writer final : public logs::EventWriter, private logs::TextSink {
      public:
        Writer(const Options& options)
            : events_(options.events),
              renderer_(logs::make_renderer(options.format, options.crlf, *this)) {}
        void write(const logs::RunEvent& event, std::string& out) override {
            out_ = &out;
            if (!event.decoded)
                renderer_->not_decoded(event.record);
            else if (events_)
                renderer_->decoded(event.record, event.text);
        }

      private:
        void write(std::string_view text) override { out_->append(text); }

        bool events_;
        std::unique_ptr<logs::Renderer> renderer_;
        std::string* out_ = nullptr;
    };

    std::unique_ptr<logs::EventWriter> event_writer() override {
        return std::make_unique<Writer>(options_);
    }

    void write_text(std::string_view text) override { stream_.write(text); }

    void problem(const logs::Problem& problem) override {
        if (problem.kind == logs::ProblemKind::kNote && options_.quiet) return;
        to_stderr();
        logs::print_problem(stderr, problem);
    }

    void progress(std::uint64_t done, std::uint64_t total) override {
        progress_.update(done, total);
    }

    void note(std::string_view input, std::string_view what) {
        if (options_.quiet) return;
        to_stderr();
        logs::print_problem(
            stderr, {logs::ProblemKind::kNote, std::string(input), {}, {}, std::string(what)});
    }

    // Before a line on standard error: the progress bar goes, and where both
    // streams show on one terminal the events gathered so far go out first,
    // so that the line falls between whole lines of them.
    void to_stderr() {
        progress_.clear();
        if (one_terminal_) stream_.flush();
    }

    // A counts line; none once the output has been closed by its reader.
    void say(std::string_view name, const std::string& counts_line) {
        if (options_.quiet || stream_.closed()) return;
        to_stderr();
        std::fprintf(stderr, "zivirozo: %.*s: %s\n", static_cast<int>(name.size()), name.data(),
                     counts_line.c_str());
    }

    const Options& options_;
    OutputStream stream_;
    std::unique_ptr<logs::Renderer> renderer_;
    Progress progress_;
    bool one_terminal_;  // standard output and standard error are one terminal
    logs::Session session_;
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
    // The output stream is standard output's buffer: its blocks go straight
    // to the file, not copied into the C library's buffer first.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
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
