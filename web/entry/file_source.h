// The dropped file, read by the worker in slices as the readers ask for
// them: the module never holds the whole file, so its memory stays bounded
// and nothing is copied that the readers do not look at.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "logreader/byte_source.h"

namespace zivirozo::web {

class FileSource final : public tool::ByteSource {
  public:
    explicit FileSource(std::uint64_t size) : size_(size) {}

    std::optional<std::uint64_t> size() const override { return size_; }
    bool seekable() const override { return true; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override;
    const std::string& error() const override { return error_; }

  private:
    std::uint64_t size_;
    std::string error_;
};

}  // namespace zivirozo::web
