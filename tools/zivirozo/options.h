// The command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zivirozo/logs/json_filter.h"
#include "zivirozo/logs/render.h"
#include "zivirozo/logs/run.h"

namespace zivirozo::cli {

namespace exit_code {
// The outcomes' codes are the engine's (outcome_exit_code).
inline constexpr int kSuccess = logs::outcome_exit_code(logs::Outcome::kComplete);
// Some input not read at all, or the output failed.
inline constexpr int kUnreadable = logs::outcome_exit_code(logs::Outcome::kNotRead);
inline constexpr int kUsage = 2;
// Every input read, but some records damaged or unreadable.
inline constexpr int kDamaged = logs::outcome_exit_code(logs::Outcome::kDamaged);
}  // namespace exit_code

struct Options {
    std::vector<std::string> inputs;  // "-" is standard input
    logs::OutputFormat format = logs::OutputFormat::kText;
    bool crlf = false;
    bool quiet = false;
    // The run's options, from the engine's option table: aliases, filters,
    // --all, --summary, --keep-duplicates and the threads that read an .evtx
    // file (0: the cores available, but no more than one for each 2 MiB).
    logs::RunOptions run;
    bool events = true;  // the decoded events themselves; off with --summary alone
    // The local event log of this name, read as it is now (Windows only);
    // none to read files.
    std::optional<std::string> live;

    // JSON Lines events from standard input to standard output, the
    // adapter events among them given their decode; the fields found where
    // ECS documents keep them, or where --field says.
    bool filter = false;
    logs::JsonEventFields json_fields = logs::ecs_fields();

    // One event given by hand.
    std::optional<std::string> data;  // hex text, or "-" to read it from standard input
    std::string source;
    std::vector<std::string> strings;
    std::uint32_t event_id = 0xC004000B;  // a controller error: severity error, facility IO, 11
};

// The options, or the exit code when the run ends here (help, version, usage error).
std::variant<Options, int> parse_options(int argc, char** argv);

}  // namespace zivirozo::cli
