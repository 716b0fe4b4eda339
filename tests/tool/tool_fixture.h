// Logs written with the project's writers into a temporary directory, and
// runs of the zivirozo program over them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "zivirozo/logs/event.h"

namespace zivirozo::logs::testing {

enum class LogKind { kEvtx, kEvt, kAnsiRecords };

struct WrittenLog {
    std::string path;
    std::vector<std::uint64_t> record_offsets;
};

struct ToolRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// A controller error (event ID 0xC004000B) of `source` whose data section
// carries the event word and unique value.
LogEvent adapter_event(const std::string& source, std::uint32_t event_word,
                       std::uint32_t unique_value = 0,
                       std::vector<std::string> strings = {"\\Device\\RaidPort0"});

// The library's text for the event, from a record laid out by the decoder
// tests' own builder: Windows-1252 with CRLF line ends.
std::string library_text(const LogEvent& event);

// The header line and text the program prints for a decoded event in its
// default form (UTF-8, "\n" line ends), followed by the blank line.
std::string printed_event(const LogEvent& event);

class ToolTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& name) const { return (directory_ / name).string(); }
    WrittenLog write_log(const std::string& name, LogKind kind,
                         const std::vector<LogEvent>& events) const;
    // Runs the program with `args`, `input` on its standard input; its
    // standard output goes to `output` when given (and `out` stays empty).
    // `environment` ("NAME=value") is added to the program's environment.
    ToolRun run(const std::vector<std::string>& args, const std::string& input = {},
                const std::string& output = {},
                const std::vector<std::string>& environment = {}) const;
    // The same, run in `folder` as its current folder.
    ToolRun run_in(const std::string& folder, const std::vector<std::string>& args) const;

  private:
    ToolRun run_command(const std::string& before, const std::vector<std::string>& args,
                        const std::string& input, const std::string& output) const;

    std::filesystem::path directory_;
};

// What a log of `kind` keeps of an event, as the tool reads it back: the
// tool takes no category from an .evtx file.
LogEvent as_read(LogEvent event, LogKind kind);

// Numbers the events from 1 and gives them times a minute apart.
std::vector<LogEvent> numbered(std::vector<LogEvent> events);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

}  // namespace zivirozo::logs::testing
