// What the tool needs of the console and the standard streams that POSIX
// systems and Windows provide differently.
#pragma once

#include <string>

namespace zivirozo::cli {

// Whether `utf8_path` names a file that exists (a folder is none); on Windows
// through the wide API, as the inputs are opened.
bool is_existing_file(const std::string& utf8_path);

// Whether standard error is a terminal (a console window on Windows).
bool stderr_is_terminal();

// Whether standard output goes to the terminal that standard error is: a
// progress bar there would break into the lines of output.
bool stdout_is_stderr_terminal();

// Whether standard input is a terminal, where nobody would type an event log.
bool stdin_is_terminal();

// Standard output in binary mode: the text carries its line ends itself, so
// Windows must not turn "\n" into "\r\n" behind it. A no-op elsewhere.
void binary_stdout();

// Whether a write to standard output that failed with `error` (errno) failed
// because the pipe's reader went away. Windows' C runtime says EINVAL for it;
// the system's own error tells, and on Windows any failed write to a pipe is
// one whose reader went away.
bool closed_pipe(int error);

// A closed pipe on standard output becomes a write error (EPIPE) that the
// tool handles, instead of ending the process. A no-op where there is no SIGPIPE.
void ignore_broken_pipe();

}  // namespace zivirozo::cli
