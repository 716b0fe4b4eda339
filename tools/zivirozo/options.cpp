#include "options.h"

#include <CLI/CLI.hpp>
#include <charconv>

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
    "event with a header line (record, time in UTC, source, event ID) and skips the rest.\n";

constexpr const char* kFooter =
    "Exit codes:\n"
    "  0  every input was read (adapter events or not)\n"
    "  1  some input could not be read (missing, truncated or damaged file, malformed hex),\n"
    "     or the output could not be written; the rest was still decoded\n"
    "  2  usage error\n"
    "\n"
    "Examples:\n"
    "  zivirozo System.evtx\n"
    "  zivirozo --format json System.evtx | jq 'select(.event_code == 61440)'\n"
    "  zivirozo --alias HalvorenFC=Halvoren SysEvent.Evt\n"
    "  zivirozo --data - --source Halvoren --string '\\Device\\RaidPort0' < bytes.txt";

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

    app.add_option("FILE", options.inputs, "event logs to decode; none or '-' reads standard input")
        ->type_name("");
    std::string format = "text";
    app.add_option("--format", format, "output: text, or json for JSON Lines")
        ->check(CLI::IsMember({"text", "json"}, CLI::ignore_case))
        ->capture_default_str();
    app.add_flag("--all", options.all,
                 "also list the records that were not decoded, one line each");
    app.add_flag("--crlf", options.crlf,
                 "write the library's text byte for byte (CRLF line ends, Windows-1252)");
    app.add_flag("-q,--quiet", options.quiet, "no summary or progress on standard error");
    std::vector<std::string> aliases;
    app.add_option("--alias", aliases,
                   "decode records of SOURCE as if logged by FAMILY (Halvoren or Tessvik); "
                   "repeatable")
        ->type_name("SOURCE=FAMILY")
        ->take_all()
        ->allow_extra_args(false);

    auto* data = app.add_option("--data", options.data,
                                "decode one event's data section given in hex ('-' reads it from "
                                "standard input); Event Viewer's byte and word views are accepted")
                     ->type_name("HEX");
    app.add_option("--source", options.source, "source name of the --data event")->needs(data);
    app.add_option("--string", options.strings,
                   "insertion string of the --data event (one string names the adapter); "
                   "repeatable")
        ->type_name("TEXT")
        ->allow_extra_args(false)
        ->needs(data);
    std::string event_id;
    app.add_option("--event-id", event_id,
                   "event ID of the --data event, decimal or 0x hex (default 0xC004000B)")
        ->type_name("N")
        ->needs(data);

    try {
        app.parse(argc, argv);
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
            options.aliases.push_back({alias.substr(0, equals), family});
        }
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return code == 0 ? exit_code::kSuccess : exit_code::kUsage;
    }
    options.format =
        CLI::detail::to_lower(format) == "json" ? OutputFormat::kJson : OutputFormat::kText;
    if (options.inputs.empty() && !options.data) options.inputs.push_back("-");
    return options;
}

}  // namespace zivirozo::tool
