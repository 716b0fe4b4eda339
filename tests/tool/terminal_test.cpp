// The tool on a terminal, as a support engineer runs it: standard input,
// output and error all one pseudo-terminal, or the output sent to a file.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <regex>

#include "logwriter/event_mix.h"
#include "tool_fixture.h"

namespace zivirozo::logs::testing {
namespace {

// Runs the program with `args` on a new pseudo-terminal and returns its exit
// code and everything the terminal showed; its standard output goes to
// `output` when given. The progress bar is due at once, not after half a
// second: the test logs are read in less.
ToolRun run_on_terminal(const std::vector<std::string>& args, const std::string& output = {}) {
    int terminal = -1;
    termios settings{};
    cfmakeraw(&settings);  // no "\r" added before each "\n": the bytes as written
    const pid_t child = forkpty(&terminal, nullptr, &settings, nullptr);
    if (child == 0) {
        setenv("ZIVIROZO_PROGRESS_DELAY_MS", "0", 1);
        if (!output.empty()) {
            const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (file < 0 || dup2(file, STDOUT_FILENO) < 0) _exit(126);
            close(file);
        }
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

class TerminalTest : public ToolTest {
  protected:
    // A log of several chunks, whose progress is updated many times, and its
    // output and error where neither is a terminal: no bar.
    void write_big_log() {
        EventMix mix(3);
        std::vector<LogEvent> events;
        for (int i = 0; i < 20000; ++i) events.push_back(mix.next());
        log_ = write_log("big.evtx", LogKind::kEvtx, events).path;
        piped_ = run({log_});
        ASSERT_EQ(piped_.exit_code, 0) << piped_.err;
    }

    std::string log_;
    ToolRun piped_;
};

// Standard error alone on the terminal: the bar is drawn over itself, erased
// with spaces before the counts, and the output file holds the output alone.
TEST_F(TerminalTest, DrawsTheBarWhereTheOutputIsNotAndErasesIt) {
    ASSERT_NO_FATAL_FAILURE(write_big_log());
    const std::string output = path("output.txt");
    const ToolRun shown = run_on_terminal({log_}, output);
    EXPECT_EQ(shown.exit_code, 0);
    EXPECT_EQ(read_file(output), piped_.out);

    // Each bar: "\r", the input's name, 30 columns of '#' and ' ', a percentage.
    const std::string bar_start = "\r" + log_ + " [";
    const std::regex bar_rest(R"(([#]*)( *)\] +(\d+)%)");
    std::size_t at = 0, last_bar = 0;
    std::smatch parts;
    while (shown.out.compare(at, bar_start.size(), bar_start) == 0 &&
           std::regex_search(
               shown.out.cbegin() + static_cast<std::ptrdiff_t>(at + bar_start.size()),
               shown.out.cend(), parts, bar_rest, std::regex_constants::match_continuous)) {
        EXPECT_EQ(parts[1].length() + parts[2].length(), 30) << parts.str();
        EXPECT_LE(std::stoi(parts[3].str()), 100) << parts.str();
        last_bar = bar_start.size() + static_cast<std::size_t>(parts.length());
        at += last_bar;
    }
    ASSERT_NE(last_bar, 0u) << "no bar drawn; the terminal showed\n" << shown.out;
    // Spaces over every column the last bar took, and back to its start.
    ASSERT_EQ(shown.out.substr(at, 1), "\r") << "the bar is not erased:\n" << shown.out;
    const std::size_t spaces = shown.out.find_first_not_of(' ', at + 1);
    ASSERT_LT(spaces, shown.out.size()) << shown.out.substr(at);
    EXPECT_GE(spaces - at - 1, last_bar - 1) << "the bar is not erased";
    EXPECT_EQ(shown.out.substr(spaces), "\r" + piped_.err);
}

// Output and error on one terminal: no bar, which would break into the lines
// of output, though one is due at once.
TEST_F(TerminalTest, KeepsEveryLineOfOutputWhole) {
    ASSERT_NO_FATAL_FAILURE(write_big_log());
    const ToolRun shown = run_on_terminal({log_});
    EXPECT_EQ(shown.exit_code, 0);
    // The output, then the counts: no byte of a bar anywhere.
    const std::string expected = piped_.out + piped_.err;
    const auto [at, unused] =
        std::mismatch(shown.out.begin(), shown.out.end(), expected.begin(), expected.end());
    const auto place = static_cast<std::size_t>(at - shown.out.begin());
    EXPECT_EQ(shown.out.size(), expected.size());
    EXPECT_EQ(place, shown.out.size()) << "from byte " << place << " the terminal showed\n"
                                       << shown.out.substr(place, 160) << "\ninstead of\n"
                                       << expected.substr(place, 160);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at + 1));
    if (at < text.size()) lines.push_back(text.substr(at));
    return lines;
}

// Output and error on one terminal, with damage met midway through the log:
// each problem's line falls between whole lines of output, after the events
// read before it, not wherever a block of output happened to end.
TEST_F(TerminalTest, PutsProblemsBetweenWholeLinesOfOutput) {
    EventMix mix(3);
    std::vector<LogEvent> events;
    for (int i = 0; i < 20000; ++i) events.push_back(mix.next());
    const WrittenLog log = write_log("damaged.evt", LogKind::kEvt, events);
    std::string bytes = read_file(log.path);
    bytes[log.record_offsets[12000]] = '\x7F';  // its length field
    write_file(log.path, bytes);
    const ToolRun piped = run({log.path});
    ASSERT_EQ(piped.exit_code, 3) << piped.err;

    const std::vector<std::string> out = lines_of(piped.out), err = lines_of(piped.err);
    std::vector<std::string> shown_out, shown_err;
    std::size_t out_before_first_problem = 0;
    for (const std::string& line : lines_of(run_on_terminal({log.path}).out)) {
        const bool is_problem = shown_err.size() < err.size() && line == err[shown_err.size()];
        (is_problem ? shown_err : shown_out).push_back(line);
        if (is_problem && shown_err.size() == 1) out_before_first_problem = shown_out.size();
    }
    EXPECT_EQ(shown_out, out);
    EXPECT_EQ(shown_err, err);
    EXPECT_GT(out_before_first_problem, 0u);
    EXPECT_LT(out_before_first_problem, out.size());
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
