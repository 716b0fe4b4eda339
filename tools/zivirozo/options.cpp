#include "options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>

#include "live_log.h"
#include "platform.h"

#ifndef ZIVIROZO_VERSION
#define ZIVIROZO_VERSION "unknown"
#endif

namespace zivirozo::tool {
namespace {

constexpr const char* kFamilies[] = {"Halvoren", "Tessvik"};

constexpr const char* kDescription =
    "Decodes the controller errors that Halvoren and Tessvik Fibre Channel adapter drivers\n"
    "write to the Windows event log. Reads Windows XML event logs (.evtx), legacy event logs\n"
    "(.evt) and files of ANSI event log records, told apart by content; prints each adapter\n"
    "event with a header line (record, time generated in UTC, source, event ID) and skips\n"
    "the rest.\n";

constexpr const char* kFooter =
    "Exit codes:\n"
    "  0  every input was read (adapter events or not), or the reader of the output went\n"
    "     away (zivirozo big.evtx | head)\n"
    "  1  some input could not be read (missing, empty, truncated or damaged file, malformed\n"
    "     or empty hex), or the output could not be written; the rest was still decoded\n"
    "  2  usage error\n"
    "\n"
    "Examples:\n"
    "  zivirozo System.evtx\n"
    "  zivirozo --summary --since 2024-03-01 --adapter RaidPort1 System.evtx\n"
    "  zivirozo --format json System.evtx | jq 'select(.event_code == 61440)'\n"
    "  zivirozo --alias HalvorenFC=Halvoren SysEvent.Evt\n"
    "  zivirozo --data - --source Halvoren --string '\\Device\\RaidPort0' < bytes.txt\n"
    "  zivirozo.exe --live System";

constexpr const char* kNoInputHint =
    "zivirozo: no FILE given, and standard input is a terminal\n"
    "usage: zivirozo [OPTIONS] FILE...   ('-' reads standard input; --help for more)\n";

std::string canonical_family(const std::string& name) {
    for (const char* family : kFamilies)
        if (CLI::detail::to_lower(name) == CLI::detail::to_lower(family)) return family;
    return {};
}

// Decimal, or hexadecimal with 0x.
std::optional<std::uint32_t> parse_event_id(std::string text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.erase(0, 2);
        base = 16;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::variant<Options, int> parse_options(int argc, char** argv) {
    CLI::App app{kDescription, "zivirozo"};
    app.footer(kFooter);
    app.set_version_flag("--version", "zivirozo " ZIVIROZO_VERSION);
    Options options;

    constexpr const char* kInput = "Input";
    constexpr const char* kOutput = "Output";
    constexpr const char* kFilters = "Filters (decoded events, JSON and summary alike)";
    constexpr const char* kOverview = "Overview";

    app.add_option("FILE", options.inputs,
                   "event logs to decode; '-' reads standard input; with --live, the log's name")
        ->type_name("")
        ->group(kInput);
    std::vector<std::string> aliases;
    app.add_option("--alias", aliases,
                   "decode records of SOURCE as if logged by FAMILY (Halvoren or Tessvik); "
                   "repeatable")
        ->type_name("SOURCE=FAMILY")
        ->take_all()
        ->allow_extra_args(false)
        ->group(kInput);
    bool live_log = false;
    app.add_flag("--live", live_log,
                 "read the local Windows event log named by FILE (default System) "
                 "as it is now; Windows only")
        ->group(kInput);
    auto* data = app.add_option("--data", options.data,
                                "decode one event's data section given in hex ('-' reads it from "
                                "standard input); Event Viewer's byte and word views are accepted")
                     ->type_name("HEX")
                     ->group(kInput);
    app.add_option("--source", options.source, "source name of the --data event")
        ->needs(data)
        ->group(kInput);
    app.add_option("--string", options.strings,
                   "insertion string of the --data event (one string names the adapter); "
                   "repeatable")
        ->type_name("TEXT")
        ->allow_extra_args(false)
        ->needs(data)
        ->group(kInput);
    std::string event_id;
    app.add_option("--event-id", event_id,
                   "event ID of the --data event, decimal or 0x hex (default 0xC004000B)")
        ->type_name("N")
        ->needs(data)
        ->group(kInput);

    std::string format = "text";
    app.add_option("--format", format, "output: text, or json for JSON Lines")
        ->check(CLI::IsMember({"text", "json"}, CLI::ignore_case))
        ->capture_default_str()
        ->group(kOutput);
    app.add_flag("--all", options.all, "also list the records that were not decoded, one line each")
        ->group(kOutput);
    app.add_flag("--crlf", options.crlf,
                 "write the library's text byte for byte (CRLF line ends, Windows-1252)")
        ->group(kOutput);
    app.add_flag("-q,--quiet", options.quiet, "no counts, notes or progress on standard error")
        ->group(kOutput);

    std::string since, until, family_filter;
    app.add_option("--since", since, "events at or after TIME (ISO 8601, UTC unless an offset)")
        ->type_name("TIME")
        ->excludes(data)
        ->group(kFilters);
    app.add_option("--until", until, "events at or before TIME (ISO 8601, UTC unless an offset)")
        ->type_name("TIME")
        ->excludes(data)
        ->group(kFilters);
    app.add_option("--adapter", options.filters.adapter,
                   "events of adapters whose name contains TEXT (any letter case)")
        ->type_name("TEXT")
        ->excludes(data)
        ->group(kFilters);
    app.add_option("--family", family_filter, "events of one adapter family: halvoren or tessvik")
        ->type_name("NAME")
        ->check(CLI::IsMember({"halvoren", "tessvik"}, CLI::ignore_case))
        ->excludes(data)
        ->group(kFilters);

    app.add_flag("--summary", options.summary,
                 "per input and over all: each adapter's kinds of event, counted, first and "
                 "last seen; without the events themselves unless --all")
        ->excludes(data)
        ->group(kOverview);

    try {
        app.parse(argc, argv);
        if (live_log) {
            if (!can_read_live_log())
                throw CLI::ValidationError(
                    "--live", "reads the Windows event log, on Windows only; give the log's file");
            if (options.data) throw CLI::ValidationError("--live", "give no --data with it");
            if (options.inputs.size() > 1)
                throw CLI::ValidationError("--live", "reads one event log; give one LOG name");
            options.live = options.inputs.empty() ? "System" : options.inputs.front();
            options.inputs.clear();
        }
        for (auto [text, name, slot] : {std::tuple{&since, "--since", &options.filters.since},
                                        std::tuple{&until, "--until", &options.filters.until}}) {
            if (text->empty()) continue;
            *slot = parse_iso_time(*text);
            if (!*slot)
                throw CLI::ValidationError(name,
                                           "not an ISO 8601 time (2024-03-01T08:00:00Z): " + *text);
        }
        if (!family_filter.empty()) options.filters.family = canonical_family(family_filter);
        if (options.data && options.source.empty())
            throw CLI::ValidationError("--data", "needs --source NAME");
        if (options.data && !options.inputs.empty())
            throw CLI::ValidationError("--data", "decodes one event; give no FILE with it");
        if (!event_id.empty()) {
            const auto value = parse_event_id(event_id);
            if (!value)
                throw CLI::ValidationError("--event-id", "not a 32-bit number: " + event_id);
            options.event_id = *value;
        }
        for (const std::string& alias : aliases) {
            const std::size_t equals = alias.rfind('=');
            const std::string family =
                equals == std::string::npos ? "" : canonical_family(alias.substr(equals + 1));
            if (equals == 0 || family.empty())
                throw CLI::ValidationError(
                    "--alias", "expected SOURCE=Halvoren or SOURCE=Tessvik, got " + alias);
            const std::string source = alias.substr(0, equals);
            for (const Alias& earlier : options.aliases)
                if (CLI::detail::to_lower(earlier.source) == CLI::detail::to_lower(source) &&
                    earlier.family != family)
                    throw CLI::ValidationError("--alias", "conflicting families for " + source +
                                                              ": " + earlier.family + " and " +
                                                              family);
            options.aliases.push_back({source, family});
        }
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return code == 0 ? exit_code::kSuccess : exit_code::kUsage;
    }
    options.format =
        CLI::detail::to_lower(format) == "json" ? OutputFormat::kJson : OutputFormat::kText;
    options.events = !options.summary || options.all;
    if (options.inputs.empty() && !options.data && !options.live) {
        if (stdin_is_terminal()) {
            std::fputs(kNoInputHint, stderr);
            return exit_code::kUsage;
        }
        options.inputs.push_back("-");
    }
    return options;
}

}  // namespace zivirozo::tool
