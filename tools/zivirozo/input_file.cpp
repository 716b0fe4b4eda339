#include "input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "windows/open_input_file.h"

namespace zivirozo::tool {
namespace {

constexpr std::uint8_t kEvtxSignature[8] = {'E', 'l', 'f', 'F', 'i', 'l', 'e', 0};
constexpr std::uint32_t kRecordSignature = 0x654C664C;  // "LfLe"
constexpr std::uint32_t kEvtHeaderSize = 0x30;
constexpr std::uint32_t kSmallestRecord = 56;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

LogFormat recognise(std::span<const std::uint8_t> head) {
    if (head.size() < 8) return LogFormat::kUnknown;
    if (std::equal(std::begin(kEvtxSignature), std::end(kEvtxSignature), head.begin()))
        return LogFormat::kEvtx;
    if (get_le<std::uint32_t>(head, 4) != kRecordSignature) return LogFormat::kUnknown;
    const std::uint32_t size = get_le<std::uint32_t>(head, 0);
    if (size == kEvtHeaderSize) return LogFormat::kEvt;
    return size >= kSmallestRecord ? LogFormat::kAnsiRecords : LogFormat::kUnknown;
}

bool load_input(const std::string& path, Bytes& out, std::string& error) {
    std::unique_ptr<std::FILE, FileCloser> owned;
    std::FILE* file = stdin;
    if (path == "-") {
#if defined(_WIN32)
        _setmode(_fileno(stdin), _O_BINARY);
#endif
    } else {
        // Windows: the wide API, long paths (windows/open_input_file.h).
        owned.reset(open_input_file(path, error));
        if (!owned) return false;
        file = owned.get();
    }
    out.clear();
    constexpr std::size_t kBlock = 1 << 20;
    // A file of known size is read into one allocation, not copied on as it grows.
    const auto size = open_file_size(file);
    if (size && *size > 0) out.reserve(static_cast<std::size_t>(*size) + kBlock);
    for (;;) {
        const std::size_t at = out.size();
        out.resize(at + kBlock);
        const std::size_t got = std::fread(out.data() + at, 1, kBlock, file);
        out.resize(at + got);
        if (got < kBlock) break;
    }
    if (std::ferror(file)) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace zivirozo::tool
