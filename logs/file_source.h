// Files as byte sources: a regular file read at any offset, and a stream
// (standard input, a pipe, a device) read front to back.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "logs/base/little_endian.h"
#include "zivirozo/logs/byte_source.h"

namespace zivirozo::logs {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

// A regular file of known size, read with positioned reads (64-bit offsets).
class FileSource final : public ByteSource {
  public:
    FileSource(OwnedFile file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

    std::optional<std::uint64_t> size() const override { return size_; }
    bool seekable() const override { return true; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override;
    const std::string& error() const override { return error_; }

    // Whether read_shared may be called from several threads at once.
    static constexpr bool kSharedReads =
#if defined(_WIN32)
        false;
#else
        true;
#endif
    // As read_at, with no state of the source touched (neither its place in
    // the file nor error()): why a short read fell short goes to `error`.
    // Only where kSharedReads holds; elsewhere it reads nothing and says so.
    std::size_t read_shared(std::uint64_t offset, std::span<std::uint8_t> out,
                            std::string& error) const;

  private:
    OwnedFile file_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
    std::string error_;
};

// A stream (standard input, a pipe, a device) read front to back; `file` is
// closed at the end when `owned`.
std::unique_ptr<StreamSource> make_file_stream(std::FILE* file, bool owned);

}  // namespace zivirozo::logs
