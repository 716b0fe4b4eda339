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

#include "zivirozo/logs/file_api_path.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zivirozo::cli {

bool is_existing_file(const std::string& utf8_path) {
#if defined(_WIN32)
    const DWORD attributes = GetFileAttributesW(logs::file_api_path(utf8_path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
#else
    struct stat status {};
    return stat(utf8_path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
#endif
}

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
    if (error == EPIPE || system_error == ERROR_NO_DATA || system_error == ERROR_BROKEN_PIPE ||
        system_error == ERROR_PIPE_NOT_CONNECTED)
        return true;
    // A write to a pipe fails for no other reason than its reader going, but
    // the C runtime does not always keep that system error: under Wine, on a
    // loaded machine, a reader going in the middle of a write came back as
    // EINVAL with some other code.
    return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE;
#else
    return error == EPIPE;
#endif
}

void ignore_broken_pipe() {
#if defined(SIGPIPE)
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace zivirozo::cli
