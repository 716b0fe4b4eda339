#include "options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>

#include "live_log.h"
#include "platform.h"
#include "zivirozo/logs/bundle.h"
#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/options.h"

#ifndef ZIVIROZO_VERSION
#define ZIVIROZO_VERSION "unknown"
#endif

namespace zivirozo::cli {
namespace {

// What the tool does, said for the build that prints it: a build with no
// bundle reader (the Windows tool) refuses bundles, and only the Windows tool
// reads the live event log.
std::string description() {
    std::string text =
        "Decodes the controller errors that Halvoren and Tessvik Fibre Channel adapter drivers\n"
        "write to the Windows event log. Reads Windows XML event logs (.evtx), legacy event logs\n"
        "(.evt), files of ANSI event log records and XML event exports (Event Viewer's Save As\n"
        "XML, a query tool's <Event> stream), told apart by content";
    text += logs::bundles_supported() ? ", also inside gzip,\n"
                                        "zip and tar bundles (each file of a bundle read as an "
                                        "input: case.zip:System.evtx);\n"
                                      : ";\n"
                                        "gzip, zip and tar bundles are refused by this build: "
                                        "unpack them and give their logs;\n";
    text +=
        "prints each adapter event with a header line (record, time generated in UTC, source,\n"
        "event ID) and skips the rest.\n";
    if (can_read_live_log())
        text +=
            "With --live, reads this machine's event log (System, or the LOG named) as it is "
            "now.\n";
    return text;
}

constexpr const char* kFooter =
    "Exit codes:\n"
    "  0  every input was read with nothing lost, adapter events or not (a log not closed\n"
    "     cleanly, or recovered records, are that), or the reader of the output went away\n"
    "     (zivirozo big.evtx | head)\n"
    "  1  some input could not be read at all (missing, not permitted, a folder, empty,\n"
    "     no event log, hex that does not parse or is shorter than the driver's packet),\n"
    "     or the output could not be written; the rest was still decoded\n"
    "  2  usage error: an unknown option or value, a bad time, --since after --until,\n"
    "     conflicting aliases, --live off Windows or given a log's file, no FILE while\n"
    "     standard input is a terminal\n"
    "  3  every input was read, but some records or chunks were damaged or unreadable\n"
    "     (a cut file, a bad chunk, a half-written record): each said on standard error\n"
    "\n"
    "Examples:\n"
    "  zivirozo System.evtx\n"
    "  zivirozo --summary --since 2024-03-01 --adapter RaidPort1 System.evtx\n"
    "  zivirozo --adapter 'RaidPort*' --computer SRV-A System.evtx\n"
    "  zivirozo --format json System.evtx | jq 'select(.event_code_hex == \"4005\")'\n"
    "  zivirozo --alias HalvorenFC=Halvoren SysEvent.Evt\n"
    "  zivirozo --data - --source Halvoren --string '\\Device\\RaidPort0' < bytes.txt\n"
    "  zivirozo --filter < winlogbeat.ndjson > annotated.ndjson\n"
    "  zivirozo.exe --live System";

constexpr const char* kNoInputHint =
    "zivirozo: no FILE given, and standard input is a terminal\n"
    "usage: zivirozo [OPTIONS] FILE...   ('-' reads standard input; --help for more)\n";

// Whether a name given to --live is a log's file rather than a log's name:
// one named as the log files are, or a path to a file that exists. A bare
// name is a log's name, whatever files the current folder holds.
bool names_log_file(const std::string& name) {
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.ends_with(".evt") || lower.ends_with(".evtx") ||
           (name.find_first_of("/\\:") != std::string::npos && is_existing_file(name));
}

// Help with one line per option: its names ("-q, --quiet", as man pages made
// from it want them), its value's form and what it does.
class OneLineFormatter : public CLI::Formatter {
  public:
    OneLineFormatter() { column_width(30); }

    std::string make_option_name(const CLI::Option* option, bool is_positional) const override {
        std::string spaced;
        for (const char c : CLI::Formatter::make_option_name(option, is_positional)) {
            spaced += c;
            if (c == ',') spaced += ' ';
        }
        return spaced;
    }

    std::string make_option_opts(const CLI::Option* option) const override {
        if (option->get_type_size() == 0) return {};
        const std::string type = option->get_type_name();
        return type.empty() ? std::string() : " " + type.substr(0, type.find(':'));
    }
};

// Edits (insert, delete, replace, swap two neighbours) from `a` to `b`.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> before(b.size() + 1), row(b.size() + 1), earlier(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        earlier.swap(before);
        before.swap(row);
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            row[j] = std::min(
                {before[j] + 1, row[j - 1] + 1, before[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], earlier[j - 2] + 1);
        }
    }
    return row[b.size()];
}

// The option a misspelt `word` most likely meant, if one is close enough.
std::optional<std::string> nearest_option(const CLI::App& app, std::string_view word) {
    const std::string_view name = word.substr(0, word.find('='));
    std::optional<std::string> best;
    std::size_t best_distance = std::max<std::size_t>(2, name.size() / 4) + 1;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& long_name : option->get_lnames()) {
            const std::string candidate = "--" + long_name;
            const std::size_t distance = edit_distance(name, candidate);
            if (distance < best_distance) {
                best_distance = distance;
                best = candidate;
            }
        }
    }
    return best;
}

// The parser's own errors in the tool's voice: named, with a hint at the
// option meant when an unknown one is close to it.
int usage_error(const CLI::App& app, const CLI::ParseError& error) {
    std::string message = error.what();
    std::fprintf(stderr, "zivirozo: %s\n", message.c_str());
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        // "The following arguments were not expected: --adpater --sumary"
        const std::size_t colon = message.find(": ");
        std::string_view words = std::string_view(message).substr(
            colon == std::string::npos ? message.size() : colon + 2);
        while (!words.empty()) {
            const std::string_view word = words.substr(0, words.find(' '));
            words.remove_prefix(std::min(words.size(), word.size() + 1));
            if (!word.starts_with("-")) continue;
            if (const auto meant = nearest_option(app, word))
                std::fprintf(stderr, "zivirozo: %.*s: did you mean %s?\n",
                             static_cast<int>(word.size()), word.data(), meant->c_str());
        }
    }
    std::fputs("zivirozo: --help lists the options\n", stderr);
    return exit_code::kUsage;
}

// What CLI11 put for one row of the option table.
struct Given {
    bool flag = false;
    std::string value;
    std::vector<std::string> values;  // a repeatable option's
};

// The command line's options, made from the option table: each row as
// CLI11 spells it ("-j,--jobs"), in the table's order and groups. Values of
// a fixed form (a choice, a count) are checked as CLI11 reads them, the rest
// once all are read.
void add_table_options(CLI::App& app, std::vector<Given>& given) {
    const std::span<const logs::OptionRow> table = logs::option_table();
    given.resize(table.size());
    for (std::size_t at = 0; at < table.size(); ++at) {
        const logs::OptionRow& row = table[at];
        if ((row.fronts & logs::option_front::kCommandLine) == 0) continue;
        const std::string names = row.short_name.empty()
                                      ? std::string(row.name)
                                      : std::string(row.short_name) + "," + std::string(row.name);
        std::string help(row.help);
        // Only the Windows tool reads the live log; elsewhere its line says so.
        if (row.name == "--live" && !can_read_live_log())
            help = "zivirozo.exe only: read a Windows event log by its name";
        CLI::Option* option = nullptr;
        if (row.kind == logs::OptionKind::kFlag) {
            option = app.add_flag(names, given[at].flag, help);
        } else if (row.repeatable) {
            option = app.add_option(names, given[at].values, help)
                         ->type_name(std::string(row.value_name))
                         ->take_all()
                         ->allow_extra_args(false);
        } else {
            option = app.add_option(names, given[at].value, help)
                         ->type_name(std::string(row.value_name));
        }
        if (row.kind == logs::OptionKind::kChoice || row.kind == logs::OptionKind::kCount)
            option->check(CLI::Validator(
                [&row](std::string& value) { return logs::value_error(row, value); }, ""));
        option->group(std::string(row.group));
    }
}

}  // namespace

std::variant<Options, int> parse_options(int argc, char** argv) {
    CLI::App app{description(), "zivirozo"};
    app.formatter(std::make_shared<OneLineFormatter>());
    app.footer(kFooter);
    app.set_version_flag("--version", "zivirozo " ZIVIROZO_VERSION, "the version");
    app.set_help_flag("-h,--help", "this help");
    Options options;

    app.add_option("FILE", options.inputs,
                   logs::bundles_supported() ? "event logs or bundles; '-' is standard input"
                                             : "event logs; '-' is standard input")
        ->type_name("")
        ->group("Input");
    std::vector<Given> given;
    add_table_options(app, given);
    const auto given_to = [&](std::string_view name) -> Given& {
        return given[static_cast<std::size_t>(logs::find_option(name) -
                                              logs::option_table().data())];
    };

    try {
        app.parse(argc, argv);
        if (app.count("--data") > 0) options.data = given_to("--data").value;
        options.source = given_to("--source").value;
        options.strings = given_to("--string").values;
        options.crlf = given_to("--crlf").flag;
        options.quiet = given_to("--quiet").flag;
        options.filter = given_to("--filter").flag;
        const std::vector<std::string>& fields = given_to("--field").values;
        if (given_to("--live").flag) {
            // Said first, off Windows too: the file is what the user has.
            for (const std::string& input : options.inputs)
                if (names_log_file(input))
                    throw CLI::ValidationError(
                        "--live",
                        "reads a Windows event log by its name (System); to read the file " +
                            input + ", give it without --live");
            if (!can_read_live_log())
                throw CLI::ValidationError(
                    "--live", "reads the Windows event log, on Windows only; give the log's file");
            if (options.data) throw CLI::ValidationError("--live", "give no --data with it");
            if (options.inputs.size() > 1)
                throw CLI::ValidationError("--live", "reads one event log; give one LOG name");
            options.live = options.inputs.empty() ? "System" : options.inputs.front();
            options.inputs.clear();
        }
        if (options.filter) {
            if (!options.inputs.empty())
                throw CLI::ValidationError("--filter",
                                           "reads standard input; give no FILE (use < FILE)");
            for (const char* name :
                 {"--data", "--live", "--since", "--until", "--adapter", "--computer", "--family",
                  "--summary", "--format", "--all", "--crlf", "--keep-duplicates"})
                if (app.count(name) > 0)
                    throw CLI::ValidationError(name, "applies to logs, not to --filter");
        } else if (!fields.empty()) {
            throw CLI::ValidationError("--field", "tells --filter where a field is; give --filter");
        }
        for (const std::string& field : fields) {
            const std::size_t equals = field.find('=');
            if (equals == std::string::npos ||
                !logs::set_json_field(options.json_fields, field.substr(0, equals),
                                      field.substr(equals + 1))) {
                std::string names;
                for (const std::string_view name : logs::json_field_names())
                    names += (names.empty() ? "" : ", ") + std::string(name);
                throw CLI::ValidationError(
                    "--field", "expected NAME=PATH with NAME one of " + names + ", got " + field);
            }
        }
        if (options.data && options.source.empty())
            throw CLI::ValidationError("--data", "needs --source NAME");
        if (!options.data)
            for (const char* name : {"--source", "--string", "--event-id"})
                if (app.count(name) > 0)
                    throw CLI::ValidationError(name, "describes the --data event; give --data");
        if (options.data)
            for (const char* name :
                 {"--since", "--until", "--adapter", "--computer", "--family", "--summary"})
                if (app.count(name) > 0)
                    throw CLI::ValidationError(name, "applies to logs, not to --data");
        if (options.data && !options.inputs.empty())
            throw CLI::ValidationError("--data", "decodes one event; give no FILE with it");
        if (const std::string& event_id = given_to("--event-id").value; !event_id.empty()) {
            const std::string why = logs::value_error(*logs::find_option("--event-id"), event_id);
            if (!why.empty()) throw CLI::ValidationError("--event-id", why);
            options.event_id = *logs::parse_event_id(event_id);
        }
        options.format = logs::same_source(given_to("--format").value, "json")
                             ? logs::OutputFormat::kJson
                             : logs::OutputFormat::kText;
        // The run's own options, checked by the engine's rules; an empty
        // value is none given, as it has always been here.
        std::vector<logs::GivenOption> run_given;
        for (std::size_t at = 0; at < given.size(); ++at) {
            const logs::OptionRow& row = logs::option_table()[at];
            if (row.apply == nullptr) continue;
            if (row.kind == logs::OptionKind::kFlag && given[at].flag)
                run_given.push_back({&row, ""});
            if (row.kind != logs::OptionKind::kFlag && !given[at].value.empty())
                run_given.push_back({&row, given[at].value});
            for (const std::string& value : given[at].values) run_given.push_back({&row, value});
        }
        logs::RunOptions base;
        base.jobs = 0;  // the cores
        // The text shows a record no family takes by its header line.
        base.undecoded_details = options.format == logs::OutputFormat::kJson;
        options.run = logs::run_options_from(run_given, logs::OptionSpelling::kCommandLine, base);
    } catch (const logs::OptionError& error) {
        return usage_error(app, CLI::ValidationError(error.option(), error.reason()));
    } catch (const CLI::ParseError& error) {
        // --help and --version end the run here too, with success.
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            app.exit(error);
            return exit_code::kSuccess;
        }
        return usage_error(app, error);
    }
    options.events = !options.run.summary || options.run.all;
    if (options.inputs.empty() && !options.data && !options.live && !options.filter) {
        if (stdin_is_terminal()) {
            std::fputs(kNoInputHint, stderr);
            return exit_code::kUsage;
        }
        options.inputs.push_back("-");
    }
    return options;
}

}  // namespace zivirozo::cli
