// The tool on a terminal, as a support engineer runs it: standard input,
// output and error all one pseudo-terminal.
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "logwriter/event_mix.h"
#include "tool_fixture.h"

namespace zivirozo::logs::testing {
namespace {

// Runs the program with `args` on a new pseudo-terminal and returns its exit
// code and everything the terminal showed.
ToolRun run_on_terminal(const std::vector<std::string>& args) {
    int terminal = -1;
    termios settings{};
    cfmakeraw(&settings);  // no "\r" added before each "\n": the bytes as written
    const pid_t child = forkpty(&terminal, nullptr, &settings, nullptr);
    if (child == 0) {
        std::vector<char*> argv = {const_cast<char*>(ZIVIROZO_TOOL)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(ZIVIROZO_TOOL, argv.data());
        _exit(127);
    }
    ToolRun run;
    if (child < 0) return run;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        if (count > 0) {
            run.out.append(buffer, static_cast<std::size_t>(count));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the program and its terminal are gone
        }
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

using TerminalTest = ToolTest;

// A log that takes long enough to read for a progress bar to be drawn, were
// one drawn on the terminal the output goes to.
TEST_F(TerminalTest, KeepsEveryLineOfOutputWhole) {
    EventMix mix(3);
    std::vector<LogEvent> events;
    for (int i = 0; i < 20000; ++i) events.push_back(mix.next());
    const WrittenLog log = write_log("big.evtx", LogKind::kEvtx, events);

    const ToolRun piped = run({log.path});
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    const ToolRun shown = run_on_terminal({log.path});
    EXPECT_EQ(shown.exit_code, 0);
    // The output, then the counts: no byte of a bar anywhere.
    const std::string expected = piped.out + piped.err;
    const auto [at, unused] =
        std::mismatch(shown.out.begin(), shown.out.end(), expected.begin(), expected.end());
    const auto place = static_cast<std::size_t>(at - shown.out.begin());
    EXPECT_EQ(shown.out.size(), expected.size());
    EXPECT_EQ(place, shown.out.size()) << "from byte " << place << " the terminal showed\n"
                                       << shown.out.substr(place, 160) << "\ninstead of\n"
                                       << expected.substr(place, 160);
}

TEST_F(TerminalTest, AsksForAFileRatherThanWaitingOnTheTerminal) {
    const ToolRun run = run_on_terminal({});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out,
              "zivirozo: no FILE given, and standard input is a terminal\n"
              "usage: zivirozo [OPTIONS] FILE...   ('-' reads standard input; --help for more)\n");
}

}  // namespace
}  // namespace zivirozo::logs::testing
