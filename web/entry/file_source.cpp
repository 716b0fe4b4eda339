#include "file_source.h"

#include <emscripten.h>

#include <algorithm>

namespace zivirozo::web {
namespace {

// The worker's readInputAt fills `out` from the file being read; it returns
// how many bytes it wrote, or -1 when the browser could not read the file.
// Offsets go as doubles: exact to 2^53, far past any log.
EM_JS(double, read_input_at, (double offset, std::uint8_t* out, double size),
      { return Module.readInputAt(offset, out, size); });

}  // namespace

std::size_t FileSource::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset >= size_ || out.empty()) return 0;
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
    const double got =
        read_input_at(static_cast<double>(offset), out.data(), static_cast<double>(wanted));
    if (got < 0) {
        error_ = "the browser could not read the file";
        return 0;
    }
    error_.clear();
    return static_cast<std::size_t>(std::min<double>(got, static_cast<double>(wanted)));
}

}  // namespace zivirozo::web
