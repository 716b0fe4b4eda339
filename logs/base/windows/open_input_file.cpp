/*
 * Opens an input file through the C runtime on either platform and asks the system for the size of
 * an open one. Failures to open come back as text in `error`, which is left untouched on success.
 */
#include "logs/base/windows/open_input_file.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <sys/stat.h>
#include <windows.h>

#include "zivirozo/logs/file_api_path.h"
#else
#include <sys/stat.h>
#endif

namespace zivirozo::logs {

std::FILE* open_input_file(const std::string& utf8_path, std::string& error) {
#if defined(_WIN32)
    const std::wstring path = file_api_path(utf8_path);
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr && errno == EACCES) {
        // The C runtime refuses a folder as "Permission denied"; say what
        // Linux says when the same folder is read.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        // INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit too, so it must be ruled
        // out first or a failed query would pass for a folder.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error = "Is a directory";
            return nullptr;
        }
    }
#else
    std::FILE* file = std::fopen(utf8_path.c_str(), "rb");
#endif
    if (file == nullptr) error = std::strerror(errno);
    return file;
}

std::optional<std::uint64_t> open_file_size(std::FILE* file) {
#if defined(_WIN32)
    struct _stati64 status;
    // A pipe or device gives no value here rather than a size of 0, which an empty regular file
    // has.
    if (_fstati64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFREG) == 0)
        return std::nullopt;
#else
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
#endif
    return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace zivirozo::logs
