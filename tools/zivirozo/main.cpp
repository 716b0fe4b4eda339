// zivirozo: decodes the adapter controller errors in Windows event logs.
#include <cstdio>
#include <string>

#include "event_facts.h"
#include "hex_data.h"
#include "input_file.h"
#include "live_log.h"
#include "logreader/ansi_records.h"
#include "logreader/evt/evt_reader.h"
#include "logreader/evtx/file_reader.h"
#include "logreader/record_sink.h"
#include "options.h"
#include "output.h"
#include "platform.h"
#include "progress.h"
#include "record_builder.h"
#include "summary.h"
#include "windows/command_line.h"
#include "windows/console.h"
#include "windows/wildcards.h"
#include "zivirozo/zivirozo.h"

namespace zivirozo::tool {
namespace {

struct Counts {
    std::uint64_t read = 0;
    std::uint64_t recovered = 0;
    std::uint64_t decoded = 0;
    std::uint64_t skipped = 0;
    std::uint64_t unreadable = 0;
    std::uint64_t filtered = 0;  // decoded, but left out by the filters

    void add(const Counts& other) {
        read += other.read;
        recovered += other.recovered;
        decoded += other.decoded;
        skipped += other.skipped;
        unreadable += other.unreadable;
        filtered += other.filtered;
    }
};

int ZIVIROZO_CALL append_piece(void* context, const char* text, size_t length) {
    static_cast<std::string*>(context)->append(text, length);
    return 1;
}

bool same_source(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// One row per format; only the .evtx reader reads on several threads.
struct Reader {
    LogFormat format;
    const char* name;
    void (*read)(ByteSource&, RecordSink&, unsigned jobs);
};

constexpr Reader kReaders[] = {
    {LogFormat::kEvtx, "Windows XML event log (.evtx)", evtx::read},
    {LogFormat::kEvt, "legacy event log (.evt)",
     [](ByteSource& input, RecordSink& sink, unsigned) { evt::read(input, sink); }},
    {LogFormat::kAnsiRecords, "ANSI event log records",
     [](ByteSource& input, RecordSink& sink, unsigned) { ansi::read(input, sink); }},
};

class Run : public RecordSink {
  public:
    explicit Run(const Options& options)
        : options_(options),
          jobs_(options.jobs > 0 ? options.jobs : evtx::default_jobs()),
          stream_(stdout),
          output_(make_output(options.format, options.crlf, stream_)),
          progress_(stderr,
                    !options.quiet && stderr_is_terminal() && !stdout_is_stderr_terminal()) {
        // Windows: a console on standard output gets the text as UTF-16.
        stream_.use_console(options.crlf && options.format == OutputFormat::kText
                                ? ConsoleEncoding::kCp1252
                                : ConsoleEncoding::kUtf8);
    }

    void decode_input(const std::string& path) {
        file_ = path == "-" ? "(standard input)" : path;
        counts_ = Counts{};
        if (options_.inputs.size() > 1) output_->begin_input(file_);
        progress_.start(file_);
        if (const auto input = open_input(path, why_)) {
            read_input(*input);
        } else {
            unreadable("cannot read", why_);
        }
        progress_.clear();
        end_input();
    }

    void decode_live(const std::string& log) {
        file_ = log + " event log";
        counts_ = Counts{};
        progress_.start(file_);
        read_live_log(log, *this);
        progress_.clear();
        if (counts_.read == 0 && counts_.unreadable == 0) note("the event log holds no records");
        end_input();
    }

    // Tells the format from the first bytes and hands the input to its
    // reader; anything else is refused at once, unread.
    void read_input(ByteSource& input) {
        std::uint8_t head[kRecognisedHead];
        const std::size_t got = input.read_at(0, head);
        if (!input.error().empty()) {
            unreadable("cannot read", input.error());
            return;
        }
        if (got == 0) {
            unreadable({}, "empty file");
            return;
        }
        const LogFormat format = recognise(std::span<const std::uint8_t>(head, got));
        for (const Reader& reader : kReaders) {
            if (reader.format == format) {
                reader.read(input, *this, jobs_);
                return;
            }
        }
        unreadable("offset 0x0", "not an event log (.evtx, .evt) nor ANSI event log records");
    }

    void decode_data(const std::string& hex_text) {
        file_ = "--data";
        std::string text = hex_text;
        if (hex_text == "-") {
            if (!load_input("-", bytes_, why_)) {
                unreadable("standard input", why_);
                return;
            }
            text.assign(bytes_.begin(), bytes_.end());
        }
        const auto parsed = parse_hex_data(text);
        if (const HexError* error = std::get_if<HexError>(&parsed)) {
            unreadable(error->where, error->what);
            return;
        }
        if (std::get<Bytes>(parsed).empty()) {
            unreadable(hex_text == "-" ? "standard input" : "the argument", "no hex digits");
            return;
        }
        LogEvent event;
        event.source = options_.source;
        event.event_id = options_.event_id;
        event.event_type = event_type::kError;
        event.strings = options_.strings;
        event.data = std::get<Bytes>(parsed);
        ++counts_.read;
        if (!decode(event, {}, false))
            note(
                "the event was not decoded: the library takes controller errors (event ID "
                "low word 11) of the sources Halvoren and Tessvik only; see --alias");
    }

    int finish() {
        if (options_.data) total_.add(counts_);
        if (options_.summary && !options_.data)
            output_->summary(options_.inputs.size() > 1 ? "(all inputs)" : file_,
                             total_summary_.rows());
        stream_.flush();
        // Whoever read the output has all they wanted (`zivirozo big.evtx | head`).
        if (stream_.closed())
            return total_.unreadable > 0 ? exit_code::kUnreadable : exit_code::kSuccess;
        if (stream_.failed()) {
            std::fprintf(stderr, "zivirozo: cannot write the output: %s\n",
                         stream_.error().c_str());
        }
        if (!options_.data)
            report_counts(options_.inputs.size() > 1 ? "all inputs" : file_, total_);
        return total_.unreadable > 0 || stream_.failed() ? exit_code::kUnreadable
                                                         : exit_code::kSuccess;
    }

    void record(const InputRecord& record) override {
        ++counts_.read;
        if (record.recovered) ++counts_.recovered;
        decode(record.event, record.ansi_record, record.recovered);
    }

    void unreadable(std::string_view where, std::string_view what) override {
        ++counts_.unreadable;
        progress_.clear();
        if (where.empty())
            std::fprintf(stderr, "zivirozo: %s: %.*s\n", file_.c_str(),
                         static_cast<int>(what.size()), what.data());
        else
            std::fprintf(stderr, "zivirozo: %s: %.*s: %.*s\n", file_.c_str(),
                         static_cast<int>(where.size()), where.data(),
                         static_cast<int>(what.size()), what.data());
    }

    void note(std::string_view what) override {
        if (options_.quiet) return;
        progress_.clear();
        std::fprintf(stderr, "zivirozo: %s: %.*s\n", file_.c_str(), static_cast<int>(what.size()),
                     what.data());
    }

    void progress(std::uint64_t done, std::uint64_t total) override {
        progress_.update(done, total);
    }

    bool stopped() const override { return stream_.failed(); }

    // The library decodes controller errors only (event ID low word 11); the
    // other records are only counted unless every record is listed.
    bool wants_details(const LogEvent& event) const override {
        return options_.all || is_controller_error(event);
    }

  private:
    // The counts of an input, and its overview when there are several.
    void end_input() {
        if (options_.inputs.size() > 1) report_counts(file_, counts_);
        total_.add(counts_);
        if (options_.summary && options_.inputs.size() > 1)
            output_->summary(file_, summary_.rows());
        total_summary_.add(summary_);
        summary_.clear();
    }

    std::string_view family_for(std::string_view source) const {
        for (const Alias& alias : options_.aliases)
            if (same_source(alias.source, source)) return alias.family;
        return {};
    }

    // Hands the record to the library: as the input holds it when it holds
    // ANSI records, otherwise laid out as ReadEventLogA would.
    bool decode(const LogEvent& event, std::span<const std::uint8_t> ansi_record, bool recovered) {
        const std::string_view family = family_for(event.source);
        // The other records, most of a log, are not laid out for the library at all.
        const bool controller_error = is_controller_error(event);
        if (controller_error && (ansi_record.empty() || !family.empty())) {
            build_ansi_record(event, family.empty() ? std::string_view(event.source) : family,
                              record_);
            ansi_record = record_;
        }
        text_.clear();
        // The event given on the command line has no file, record number or time.
        const RecordView view{options_.data ? std::string_view() : file_, event, recovered, family};
        const bool decoded =
            controller_error &&
            zivirozo_decode(ansi_record.data(), ansi_record.size(), append_piece, &text_) != 0;
        if (decoded) {
            ++counts_.decoded;
            const std::string_view as = family.empty() ? source_family(event.source) : family;
            // Named only when something asks for the name.
            const std::optional<std::string> adapter =
                options_.summary || !options_.filters.adapter.empty() ? adapter_name(event)
                                                                      : std::nullopt;
            // The event given on the command line has no time to filter by.
            if (!options_.data && !options_.filters.keeps(event.time_generated, as, adapter)) {
                ++counts_.filtered;
                return decoded;
            }
            if (options_.events) output_->decoded(view, text_);
            if (options_.summary)
                summary_.add(as, adapter, event_kind(text_), event.time_generated);
        } else {
            ++counts_.skipped;
            // Only the time tells of a record that no family took.
            const Filters& filters = options_.filters;
            if (options_.all && filters.adapter.empty() && filters.family.empty() &&
                (options_.data || filters.keeps_time(event.time_generated)))
                output_->not_decoded(view);
        }
        return decoded;
    }

    // The family the library took a record for by its source name.
    static std::string_view source_family(std::string_view source) {
        return same_source(source, "Halvoren") ? "Halvoren" : "Tessvik";
    }

    void report_counts(std::string_view name, const Counts& counts) const {
        if (options_.quiet || stream_.closed()) return;
        std::string recovered;
        if (counts.recovered > 0)
            recovered = " (" + std::to_string(counts.recovered) + " recovered)";
        std::string filtered;
        if (options_.filters.any())
            filtered = ", " + std::to_string(counts.filtered) + " decoded left out by the filters";
        std::fprintf(stderr,
                     "zivirozo: %.*s: %llu records read%s, %llu decoded, %llu skipped, %llu "
                     "unreadable%s\n",
                     static_cast<int>(name.size()), name.data(),
                     static_cast<unsigned long long>(counts.read), recovered.c_str(),
                     static_cast<unsigned long long>(counts.decoded),
                     static_cast<unsigned long long>(counts.skipped),
                     static_cast<unsigned long long>(counts.unreadable), filtered.c_str());
    }

    const Options& options_;
    const unsigned jobs_;
    OutputStream stream_;
    std::unique_ptr<Output> output_;
    Progress progress_;
    std::string file_;
    Bytes bytes_;
    Bytes record_;
    std::string text_;
    std::string why_;
    Counts counts_;
    Counts total_;
    Summary summary_;  // of the current input
    Summary total_summary_;
};

}  // namespace
}  // namespace zivirozo::tool

int main(int argc, char** argv) {
    using namespace zivirozo::tool;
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
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    Run run(options);
    if (options.data) {
        run.decode_data(*options.data);
    } else if (options.live) {
        run.decode_live(*options.live);
    } else {
        for (const std::string& input : options.inputs) {
            run.decode_input(input);
            // Windows: standard error on a console is buffered (windows/console.h).
            std::fflush(stderr);
            if (run.stopped()) break;
        }
    }
    const int code = run.finish();
    return code != exit_code::kSuccess ? code : unmatched_code;
}
