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
    // Windows: _isatty holds for NUL too; a console is what takes a console
    // mode. The console's modes are set for the run in windows/console.cpp.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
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
