/// @file byte_source.h
/// @brief Where a log reader's bytes come from: a file read at any offset, a stream
/// (a pipe, standard input, a socket, a program's own reader) read front to
/// back, or bytes already in memory. Readers hold at most a chunk or a record
/// of it at a time, so their memory does not grow with the input.
#pragma once

#include "zivirozo/logs/export.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// Where a reader's bytes come from: the interface every source implements.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    /// The input's size when it is known before reading (a regular file, bytes
    /// in memory); none for a stream.
    virtual std::optional<std::uint64_t> size() const = 0;
    /// Whether read_at may return to an offset before the end of the last read.
    virtual bool seekable() const = 0;
    /// Fills `out` with the bytes from `offset` on, as far as the input
    /// reaches, and returns how many it read: fewer than asked only at the end
    /// of the input or on a read error (then error() says what failed). A
    /// stream reads forward only: `offset` must not lie before the end of the
    /// previous read; a gap is read and dropped.
    virtual std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
    /// Why the last short read fell short, when it was not the end of the
    /// input; empty otherwise.
    virtual const std::string& error() const = 0;
};

/// Bytes the caller holds in memory (tests, fuzzers, the browser, a batch of the
/// live log). A view, as std::span is: the bytes viewed and an error that
/// is always empty are all it is, so it is copied as a value and read inline.
class MemorySource final : public ByteSource {
  public:
    /// Reads `bytes`, which must outlive the source.
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::optional<std::uint64_t> size() const override { return bytes_.size(); }
    bool seekable() const override { return true; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (offset >= bytes_.size()) return 0;
        /// No more than `out` holds: fits a size_t.
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(out.size(), bytes_.size() - static_cast<std::size_t>(offset)));
        if (count > 0) std::memcpy(out.data(), bytes_.data() + offset, count);
        return count;
    }
    const std::string& error() const override { return error_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::string error_;
};

/// A stream read front to back through a function that fills a buffer. Its
/// first bytes are held, so that they can be read again: the format is told
/// from them before a reader starts.
class StreamSource final : public ByteSource {
  public:
    /// Fills `out` with at most out.size() bytes and returns how many it gave:
    /// fewer when no more are ready yet, 0 at the end of the stream, or 0 with
    /// `error` set when reading failed. An exception it throws ends the
    /// reading and reaches the caller: out of Run::read_input, or out of
    /// EventStream::next on the caller's thread.
    using ReadFunction =
        std::function<std::size_t(std::span<std::uint8_t> out, std::string& error)>;

    /// Reads through `read`, front to back.
    explicit StreamSource(ReadFunction read);
    ~StreamSource() override;
    /// Sources move; the one moved from may only be assigned or destroyed.
    StreamSource(StreamSource&&) noexcept;
    /// As the move above.
    StreamSource& operator=(StreamSource&&) noexcept;

    std::optional<std::uint64_t> size() const override { return std::nullopt; }
    bool seekable() const override { return false; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override;
    const std::string& error() const override;

    /// Enough for the formats and bundles told by content (a tar header is 512 bytes).
    static constexpr std::size_t kHeldHead = 512;

  private:
    // The read function, the held first bytes and where the stream is.
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
