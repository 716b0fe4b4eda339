// What the tool needs of the console and the standard streams that POSIX
// systems and Windows provide differently.
#pragma once

namespace zivirozo::tool {

// Whether standard error is a terminal (a console window on Windows).
bool stderr_is_terminal();

// Standard output in binary mode: the text carries its line ends itself, so
// Windows must not turn "\n" into "\r\n" behind it. A no-op elsewhere.
void binary_stdout();

// A closed pipe on standard output becomes a write error, reported like any
// other, instead of ending the process. A no-op where there is no SIGPIPE.
void ignore_broken_pipe();

}  // namespace zivirozo::tool
