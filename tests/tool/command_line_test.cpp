// The command line's answers: exit codes and the key lines of what the tool
// says, and the quiet end of a run whose reader went away.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "logwriter/event_mix.h"
#include "tool_fixture.h"

namespace zivirozo::logs::testing {
namespace {

using CommandLineTest = ToolTest;

TEST_F(CommandLineTest, AnswersEachCommandLineWithItsExitCodeAndMessage) {
    const std::string log = write_log("log.evtx", LogKind::kEvtx,
                                      numbered({adapter_event("Halvoren", 0xF0000000, 0x12240570)}))
                                .path;
    // A file whose name says nothing of an event log.
    const std::string plain = path("Application");
    write_file(plain, "not read");
    const struct {
        // "LOG" stands for a log of one adapter event, "PLAIN" for that other
        // file and "DIR" for the test's folder, in the messages too.
        std::vector<std::string> args;
        std::string input;
        int exit_code;
        std::string in_out;
        std::string in_err;
    } cases[] = {
        {{"--data", "", "--source", "Tessvik"}, "", 1, "", "--data: the argument: no hex digits"},
        {{"--data", " \n\t", "--source", "Tessvik"}, "", 1, "", "no hex digits"},
        {{"--data", "-", "--source", "Tessvik"},
         "",
         1,
         "",
         "--data: standard input: no hex digits"},
        // Shorter than the driver's packet, it would decode as an unknown event.
        {{"--data", "00", "--source", "Tessvik"},
         "",
         1,
         "",
         "zivirozo: --data: the argument: 1 byte of data, fewer than the 56 of the driver's "
         "packet"},
        {{"--data", "-", "--source", "Halvoren"},
         std::string(110, '0'),
         1,
         "",
         "--data: standard input: 55 bytes of data, fewer than the 56"},
        // The parser's errors in the tool's voice, with the option meant.
        {{"--adpater", "RaidPort1", "LOG"},
         "",
         2,
         "",
         "zivirozo: The following argument was not expected: --adpater\nzivirozo: --adpater: "
         "did you mean --adapter?\nzivirozo: --help lists the options\n"},
        {{"--sumary", "--quite", "LOG"},
         "",
         2,
         "",
         "zivirozo: --quite: did you mean --quiet?\nzivirozo: --sumary: did you mean --summary?"},
        {{"--format", "xml", "LOG"}, "", 2, "", "zivirozo: --format: xml not in {text,json}\n"},
        {{"--no-such-option", "LOG"},
         "",
         2,
         "",
         "was not expected: --no-such-option\nzivirozo: --help"},
        {{"--since", "2024-13-01", "LOG"}, "", 2, "", "--since: not an ISO 8601 time"},
        {{"--until", "yesterday", "LOG"}, "", 2, "", "--until: not an ISO 8601 time"},
        {{"--family", "quorbel", "LOG"}, "", 2, "", "--family"},
        {{"--since", "2024-03-02", "--until", "2024-03-01T23:59", "LOG"},
         "",
         2,
         "",
         "--since: 2024-03-02 is after --until 2024-03-01T23:59"},
        {{"--since", "2024-03-01T08:00", "--until", "2024-03-01", "LOG"}, "", 0, "Record 1,", ""},
        // An empty answer says why, on standard output, even with -q.
        {{"-q", "--since", "2024-03-02", "LOG"},
         "",
         0,
         "No adapter events shown: the filters left out the 1 decoded event.\n",
         ""},
        {{"-q", "--summary", "--adapter", "RaidPort1", "LOG"},
         "",
         0,
         "no adapter events\n\nNo adapter events shown: the filters left out the 1 decoded",
         ""},
        {{"-q", "--format", "json", "--family", "tessvik", "LOG"},
         "",
         0,
         "",
         "zivirozo: the filters left out the 1 decoded event\n"},
        {{"--summary", "--data", "00", "--source", "Tessvik"}, "", 2, "", "--summary"},
        {{"--adapter", "x", "--data", "00", "--source", "Tessvik"}, "", 2, "", "--adapter"},
        {{"--live"}, "", 2, "", "--live: reads the Windows event log, on Windows only"},
        {{"--live", "System"}, "", 2, "", "--live: reads the Windows event log"},
        // A log's file given to --live: what to type instead, before "Windows only".
        {{"--live", "LOG"},
         "",
         2,
         "",
         "zivirozo: --live: reads a Windows event log by its name (System); to read the file "
         "LOG, give it without --live\n"},
        {{"--live", "PLAIN"}, "", 2, "", "to read the file PLAIN, give it without --live"},
        {{"--live", "gone/SysEvent.Evt"},
         "",
         2,
         "",
         "to read the file gone/SysEvent.Evt, give it without --live"},
        {{"--live", "System", "missing.EVTX"},
         "",
         2,
         "",
         "to read the file missing.EVTX, give it without --live"},
        {{"--live", "DIR"}, "", 2, "", "--live: reads the Windows event log, on Windows only"},
        // The words zivirozo.exe says for a folder too.
        {{"DIR"}, "", 1, "", "zivirozo: DIR: cannot read: Is a directory\n"},
        {{"--help"}, "", 0, "Filters (decoded events, JSON and summary alike):", ""},
        {{"--help"}, "", 0, "zivirozo --summary --since", ""},
        {{"--help"}, "", 0, "Overview:\n  --summary", ""},
        {{"--summary", "LOG"},
         "",
         0,
         "\n         1  2024-03-01 08:00:00  2024-03-01 08:00:00  SCSI Error\n",
         "1 record read, 1 decoded"},
        {{"--summary", "--all", "LOG"}, "", 0, "Record 1, 2024-03-01 08:00:00 UTC, Halvoren", ""},
        // The filter for pipelines: standard input to standard output.
        {{"--filter"},
         "{\"a\": 1}\nnot json\n{\"last\": true}",
         0,
         "{\"a\": 1}\nnot json\n{\"last\": true}",
         "zivirozo: --filter: 3 lines, 0 decoded, 1 not JSON objects (passed on as they came)\n"},
        {{"--filter", "LOG"}, "", 2, "", "--filter: reads standard input; give no FILE"},
        {{"--filter", "--summary"}, "", 2, "", "--summary: applies to logs, not to --filter"},
        {{"--field", "source=Source", "LOG"},
         "",
         2,
         "",
         "--field: tells --filter where a field is"},
        {{"--filter", "--field", "colour=x"},
         "",
         2,
         "",
         "--field: expected NAME=PATH with NAME one of source, event-id, qualifiers, data"},
    };
    // One pass, so that nothing of a path put in is taken for a name.
    const std::pair<std::string, std::string> names[] = {
        {"LOG", log}, {"PLAIN", plain}, {"DIR", path("")}};
    const auto placed = [&](const std::string& text) {
        std::string out;
        for (std::size_t at = 0; at < text.size();) {
            const auto name = std::find_if(std::begin(names), std::end(names), [&](const auto& n) {
                return text.compare(at, n.first.size(), n.first) == 0;
            });
            if (name == std::end(names)) {
                out += text[at++];
            } else {
                out += name->second;
                at += name->first.size();
            }
        }
        return out;
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        std::string shown;
        for (std::string& arg : args) {
            shown += " " + arg;
            arg = placed(arg);
        }
        const ToolRun run = this->run(args, c.input);
        EXPECT_EQ(run.exit_code, c.exit_code) << shown << "\n" << run.err;
        EXPECT_NE(run.out.find(c.in_out), std::string::npos) << shown << "\n" << run.out;
        EXPECT_NE(run.err.find(placed(c.in_err)), std::string::npos) << shown << "\n" << run.err;
    }
}

// `zivirozo big.evtx | head -1` in a script run with `set -o pipefail`.
// A bare name given to --live is a log's name, even where a file of that name
// is in the current folder; a path to that file is the file.
TEST_F(CommandLineTest, TakesABareNameGivenToLiveForTheLogsName) {
    write_file(path("System"), "not read");
    const ToolRun bare = run_in(path(""), {"--live", "System"});
    EXPECT_EQ(bare.exit_code, 2) << bare.err;
    EXPECT_NE(bare.err.find("--live: reads the Windows event log, on Windows only"),
              std::string::npos)
        << bare.err;
    EXPECT_EQ(bare.err.find("to read the file"), std::string::npos) << bare.err;
    const ToolRun pathed = run_in(path(""), {"--live", "./System"});
    EXPECT_EQ(pathed.exit_code, 2) << pathed.err;
    EXPECT_NE(pathed.err.find("to read the file ./System, give it without --live"),
              std::string::npos)
        << pathed.err;
}

TEST_F(CommandLineTest, EndsQuietlyWhenTheReaderOfTheOutputGoesAway) {
    EventMix mix(3);
    std::vector<LogEvent> events;
    for (int i = 0; i < 20000; ++i) events.push_back(mix.next());  // far more than a pipe holds
    const WrittenLog log = write_log("big.evt", LogKind::kEvt, events);

    const std::string command =
        std::string(ZIVIROZO_TOOL) + " '" + log.path + "' 2>'" + path("stderr") + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    const int status = pclose(pipe);
    EXPECT_EQ(std::string(line).rfind("Record ", 0), 0u) << line;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(path("stderr")), "");
}

}  // namespace
}  // namespace zivirozo::logs::testing
