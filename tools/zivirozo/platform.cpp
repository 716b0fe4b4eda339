#include "platform.h"

#include <csignal>
#include <cstdio>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace zivirozo::tool {

bool stderr_is_terminal() {
#if defined(_WIN32)
    if (_isatty(_fileno(stderr)) == 0) return false;
    // Consoles before Windows 10 show the escapes as text; the bar still works.
    const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode) != 0)
        SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return true;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

void binary_stdout() {
#if defined(_WIN32)
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

void ignore_broken_pipe() {
#if defined(SIGPIPE)
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace zivirozo::tool
