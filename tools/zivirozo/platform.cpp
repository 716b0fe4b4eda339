#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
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

bool stdout_is_stderr_terminal() {
#if defined(_WIN32)
    // A process has one console; both on it means the same window.
    return _isatty(_fileno(stdout)) != 0 && _isatty(_fileno(stderr)) != 0;
#else
    struct stat out {
    }, err{};
    if (isatty(STDOUT_FILENO) == 0 || isatty(STDERR_FILENO) == 0) return false;
    if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return true;
    return out.st_rdev == err.st_rdev;
#endif
}

bool stdin_is_terminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

void binary_stdout() {
#if defined(_WIN32)
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

bool closed_pipe(int error) {
#if defined(_WIN32)
    // The C runtime keeps the system's error of its last failed call.
    const auto system_error = static_cast<DWORD>(_doserrno);
    return error == EPIPE || system_error == ERROR_NO_DATA || system_error == ERROR_BROKEN_PIPE ||
           system_error == ERROR_PIPE_NOT_CONNECTED;
#else
    return error == EPIPE;
#endif
}

void ignore_broken_pipe() {
#if defined(SIGPIPE)
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace zivirozo::tool
