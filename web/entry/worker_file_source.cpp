#include "worker_file_source.h"

#include <emscripten.h>

#include <algorithm>

namespace {

// Copies up to `size` bytes from `offset` on into `out` and returns how many,
// or -1 when the browser could not read the file. Offsets pass as doubles:
// exact up to 2^53, far beyond any file a browser hands over.
EM_JS(int, read_worker_file, (double offset, std::uint8_t* out, std::size_t size),
      { return Module.readWorkerFile(offset, out, size); });

}  // namespace

namespace zivirozo::web {

std::size_t WorkerFileSource::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset >= size_ || out.empty()) return 0;
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
    const int got = read_worker_file(static_cast<double>(offset), out.data(), wanted);
    if (got < 0) {
        error_ = "the browser could not read the file";
        return 0;
    }
    return static_cast<std::size_t>(got);
}

}  // namespace zivirozo::web
