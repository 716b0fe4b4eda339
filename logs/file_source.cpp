#include "logs/file_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#if !defined(_WIN32)
#include <unistd.h>  // pread
#endif

namespace zivirozo::logs {
namespace {

// Moves to a 64-bit offset, on every platform's C library.
bool seek_to(std::FILE* file, std::uint64_t offset) {
#if defined(_WIN32)
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace

std::size_t FileSource::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
    error_.clear();
    if (offset >= size_ || out.empty()) return 0;
    if (offset != position_ && !seek_to(file_.get(), offset)) {
        error_ = std::strerror(errno);
        position_ = UINT64_MAX;
        return 0;
    }
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
    const std::size_t got = std::fread(out.data(), 1, count, file_.get());
    position_ = offset + got;
    if (got < count && std::ferror(file_.get())) {
        error_ = std::strerror(errno);
        std::clearerr(file_.get());
    }
    return got;
}

std::size_t FileSource::read_shared(std::uint64_t offset, std::span<std::uint8_t> out,
                                    std::string& error) const {
    if (offset >= size_ || out.empty()) return 0;
#if defined(_WIN32)
    error = "positioned reads from several threads are not available here";
    return 0;
#else
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
    const int descriptor = fileno(file_.get());
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(descriptor, out.data() + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::strerror(errno);
            break;
        }
        if (got == 0) break;  // the file is shorter than it was
        done += static_cast<std::size_t>(got);
    }
    return done;
#endif
}

std::unique_ptr<StreamSource> make_file_stream(std::FILE* file, bool owned) {
    std::shared_ptr<std::FILE> held(file, [owned](std::FILE* f) {
        if (owned) std::fclose(f);
    });
    return std::make_unique<StreamSource>(
        [held](std::span<std::uint8_t> out, std::string& error) -> std::size_t {
            const std::size_t got = std::fread(out.data(), 1, out.size(), held.get());
            if (got == 0 && std::ferror(held.get())) error = std::strerror(errno);
            return got;
        });
}

struct StreamSource::Impl {
    explicit Impl(ReadFunction read) : read_(std::move(read)) {}
    std::size_t read_on(std::uint8_t* out, std::size_t count);

    ReadFunction read_;
    std::uint8_t head_[kHeldHead] = {};
    std::size_t held_ = 0;        // bytes of head_ filled
    std::uint64_t position_ = 0;  // of the next byte the stream gives
    bool ended_ = false;
    std::string error_;
};

StreamSource::StreamSource(ReadFunction read) : impl_(std::make_unique<Impl>(std::move(read))) {}
StreamSource::~StreamSource() = default;
StreamSource::StreamSource(StreamSource&&) noexcept = default;
StreamSource& StreamSource::operator=(StreamSource&&) noexcept = default;

const std::string& StreamSource::error() const {
    return impl_->error_;
}

std::size_t StreamSource::Impl::read_on(std::uint8_t* out, std::size_t count) {
    if (ended_ || count == 0) return 0;
    std::size_t got = 0;
    while (got < count) {
        const std::size_t step = read_(std::span<std::uint8_t>(out + got, count - got), error_);
        if (step == 0) {
            ended_ = true;
            break;
        }
        got += std::min(step, count - got);
    }
    if (position_ < kHeldHead) {
        const std::size_t held = std::min<std::size_t>(got, kHeldHead - held_);
        std::memcpy(head_ + held_, out, held);
        held_ += held;
    }
    position_ += got;
    return got;
}

std::size_t StreamSource::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
    Impl& s = *impl_;
    std::size_t done = 0;
    // The held first bytes are read again from memory.
    if (offset < s.held_) {
        done = std::min<std::size_t>(out.size(), s.held_ - static_cast<std::size_t>(offset));
        std::memcpy(out.data(), s.head_ + offset, done);
        offset += done;
    }
    if (done == out.size()) return done;
    if (offset < s.position_) return done;  // behind the stream: gone
    std::uint8_t dropped[4096];
    while (s.position_ < offset) {
        const auto step =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof dropped, offset - s.position_));
        if (s.read_on(dropped, step) < step) return done;
    }
    done += s.read_on(out.data() + done, out.size() - done);
    return done;
}

}  // namespace zivirozo::logs
