// The tool's byte sources: a regular file read at any offset, and a stream
// (standard input, a pipe, a device) read front to back.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "common/little_endian.h"
#include "logreader/byte_source.h"

namespace zivirozo::tool {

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

  private:
    OwnedFile file_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
    std::string error_;
};

// A stream read forward only. Its first bytes are held, so that they can be
// read again: the format is told from them before a reader starts.
class StreamSource final : public ByteSource {
  public:
    // `file` is owned unless it is standard input.
    explicit StreamSource(std::FILE* file, bool owned);
    ~StreamSource() override;
    StreamSource(const StreamSource&) = delete;
    StreamSource& operator=(const StreamSource&) = delete;

    std::optional<std::uint64_t> size() const override { return std::nullopt; }
    bool seekable() const override { return false; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override;
    const std::string& error() const override { return error_; }

    static constexpr std::size_t kHeldHead = 64;

  private:
    std::size_t read_on(std::uint8_t* out, std::size_t count);

    std::FILE* file_;
    bool owned_;
    Bytes head_;                  // the first kHeldHead bytes
    std::uint64_t position_ = 0;  // of the next byte the stream gives
    bool ended_ = false;
    std::string error_;
};

}  // namespace zivirozo::tool
