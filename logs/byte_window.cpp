#include "logs/byte_window.h"

#include <algorithm>

namespace zivirozo::logs {

std::span<const std::uint8_t> ByteWindow::at(std::uint64_t offset, std::size_t count) {
    const std::uint64_t held_end = start_ + buffer_.size();
    if (offset < start_ || offset > held_end) {
        if (offset < start_ && !source_.seekable()) return {};
        buffer_.clear();
        start_ = offset;
    } else if (offset + count > held_end && offset > start_) {
        buffer_.erase(buffer_.begin(),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(offset - start_));
        start_ = offset;
    }
    const std::uint64_t wanted = offset + count;
    while (start_ + buffer_.size() < wanted && !(end_ && start_ + buffer_.size() >= *end_)) {
        const std::size_t have = buffer_.size();
        // Blocks grow from small to block_, so that a small input costs little.
        std::size_t more = next_block_;
        next_block_ = std::min(block_, next_block_ * 2);
        // No block beyond a known end: small inputs stay small.
        if (const auto size = source_.size(); size && *size - std::min(*size, start_ + have) < more)
            more = static_cast<std::size_t>(*size - std::min(*size, start_ + have));
        if (more == 0) {
            end_ = start_ + have;
            break;
        }
        buffer_.resize(have + more);
        const std::size_t got =
            source_.read_at(start_ + have, std::span<std::uint8_t>(buffer_.data() + have, more));
        buffer_.resize(have + got);
        if (got < more) end_ = start_ + buffer_.size();
    }
    if (offset >= start_ + buffer_.size()) return {};
    const auto from = static_cast<std::size_t>(offset - start_);
    return std::span<const std::uint8_t>(buffer_).subspan(
        from, std::min<std::size_t>(count, buffer_.size() - from));
}

}  // namespace zivirozo::logs
