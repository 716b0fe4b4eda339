// The console window the tool may run in, on Windows; nothing elsewhere.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "windows/console_text.h"

namespace zivirozo::cli {

// For the run, when standard output or standard error is a console: UTF-8 as
// the console's output code page, so that what the C library writes there
// (messages naming files, the progress bar) shows in any script, and
// virtual-terminal processing on standard error where the console has it.
// Both are put back as they were at the end, and on Ctrl+C or Ctrl+Break.
// Standard error on a console is buffered, so that each message leaves whole;
// it is flushed before standard output's text, by the progress bar, after
// each input and at the end.
class ConsoleSession {
  public:
    ConsoleSession();
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;
};

// A stream that is a console, written as UTF-16 with WriteConsoleW: the one
// way that shows every character on every console, whatever its code page
// and font fallback. Text goes out a line at a time.
class ConsoleOutput {
  public:
    virtual ~ConsoleOutput() = default;
    // The writer for `stream` when it is a console on Windows; null otherwise.
    static std::unique_ptr<ConsoleOutput> for_stream(std::FILE* stream, ConsoleEncoding encoding);

    // False, with error() saying why, when the console takes no more.
    virtual bool write(std::string_view bytes) = 0;
    virtual bool flush() = 0;
    virtual const std::string& error() const = 0;
};

}  // namespace zivirozo::cli
