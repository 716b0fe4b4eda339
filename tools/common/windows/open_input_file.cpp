#include "common/windows/open_input_file.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <sys/stat.h>

#include "common/windows/file_api_path.h"
#else
#include <sys/stat.h>
#endif

namespace zivirozo::logs {

std::FILE* open_input_file(const std::string& utf8_path, std::string& error) {
#if defined(_WIN32)
    std::FILE* file = _wfopen(file_api_path(utf8_path).c_str(), L"rb");
#else
    std::FILE* file = std::fopen(utf8_path.c_str(), "rb");
#endif
    if (file == nullptr) error = std::strerror(errno);
    return file;
}

std::optional<std::uint64_t> open_file_size(std::FILE* file) {
#if defined(_WIN32)
    struct _stati64 status;
    if (_fstati64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFREG) == 0)
        return std::nullopt;
#else
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
#endif
    return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace zivirozo::logs
