#include "zivirozo/logs/input.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "logs/base/byte_order_mark.h"
#include "logs/evtx/file_reader.h"
#include "logs/file_source.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "logs/base/windows/open_input_file.h"

namespace zivirozo::logs {

std::size_t read_head(ByteSource& input, std::span<std::uint8_t> head) {
    const std::size_t first = std::min(head.size(), kRecognisedHead);
    std::size_t got = input.read_at(0, head.first(first));
    if (got < first || !input.error().empty() || head.size() == first) return got;
    // Text (an XML or a text export): after a byte-order mark, printable
    // ASCII and line ends, and in UTF-16 the zero bytes between them. A
    // stream whose first bytes are anything else is read no further.
    const std::span<const std::uint8_t> first_bytes = head.first(got);
    const auto mark = byte_order_mark(first_bytes);
    const std::size_t from = mark ? mark->bytes.size() : 0;
    const bool text = std::all_of(first_bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                  first_bytes.end(), [](std::uint8_t byte) {
                                      return (byte >= 0x20 && byte < 0x7F) || byte == '\t' ||
                                             byte == '\r' || byte == '\n' || byte == 0;
                                  });
    if (input.seekable() || (recognise(first_bytes) == LogFormat::kUnknown && text))
        got += input.read_at(got, head.subspan(got));
    return got;
}

unsigned default_jobs(std::optional<std::uint64_t> size) {
    return evtx::default_jobs(size);
}

// The one place where a file is opened by its name.
std::unique_ptr<ByteSource> open_input(const std::string& path, std::string& error) {
    if (path == "-") {
#if defined(_WIN32)
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        return make_file_stream(stdin, false);
    }
    // Windows: the wide API and long paths (windows/open_input_file.h).
    OwnedFile file(open_input_file(path, error));
    if (!file) return nullptr;
    if (const auto size = open_file_size(file.get()))
        return std::make_unique<FileSource>(std::move(file), *size);
    return make_file_stream(file.release(), true);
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

}  // namespace zivirozo::logs
