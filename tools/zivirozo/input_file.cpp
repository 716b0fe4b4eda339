#include "input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/event_record_layout.h"
#include "file_source.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "windows/open_input_file.h"

namespace zivirozo::tool {
namespace {

constexpr std::uint8_t kEvtxSignature[8] = {'E', 'l', 'f', 'F', 'i', 'l', 'e', 0};
constexpr std::uint32_t kEvtHeaderSize = 0x30;

}  // namespace

LogFormat recognise(std::span<const std::uint8_t> head) {
    if (head.size() < 8) return LogFormat::kUnknown;
    if (std::equal(std::begin(kEvtxSignature), std::end(kEvtxSignature), head.begin()))
        return LogFormat::kEvtx;
    if (get_le<std::uint32_t>(head, record_field::kSignature) != kRecordSignature)
        return LogFormat::kUnknown;
    const std::uint32_t size = get_le<std::uint32_t>(head, record_field::kLength);
    if (size == kEvtHeaderSize) return LogFormat::kEvt;
    return size >= kRecordFixedPart ? LogFormat::kAnsiRecords : LogFormat::kUnknown;
}

// The one place where the tool opens a file by its name.
std::unique_ptr<ByteSource> open_input(const std::string& path, std::string& error) {
    if (path == "-") {
#if defined(_WIN32)
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        return std::make_unique<StreamSource>(stdin, false);
    }
    // Windows: the wide API and long paths (windows/open_input_file.h).
    OwnedFile file(open_input_file(path, error));
    if (!file) return nullptr;
    if (const auto size = open_file_size(file.get()))
        return std::make_unique<FileSource>(std::move(file), *size);
    return std::make_unique<StreamSource>(file.release(), true);
}

bool read_whole(ByteSource& source, Bytes& out, std::string& error) {
    out.clear();
    if (const auto size = source.size()) out.reserve(static_cast<std::size_t>(*size));
    constexpr std::size_t kBlock = 1 << 20;
    for (;;) {
        const std::size_t at = out.size();
        out.resize(at + kBlock);
        const std::size_t got =
            source.read_at(at, std::span<std::uint8_t>(out.data() + at, kBlock));
        out.resize(at + got);
        if (got < kBlock) break;
    }
    if (!source.error().empty()) {
        error = source.error();
        return false;
    }
    return true;
}

bool load_input(const std::string& path, Bytes& out, std::string& error) {
    const std::unique_ptr<ByteSource> source = open_input(path, error);
    return source && read_whole(*source, out, error);
}

}  // namespace zivirozo::tool
