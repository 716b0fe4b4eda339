#include "logs/byte_window.h"

#include <algorithm>
#include <cstring>

namespace zivirozo::logs {

std::span<const std::uint8_t> ByteWindow::fetch(std::uint64_t offset, std::size_t count) {
    const std::uint64_t held_end = start_ + held_;
    if (offset < start_ || offset > held_end) {
        if (offset < start_ && !source_.seekable()) return {};
        held_ = 0;
        start_ = offset;
    } else if (offset + count > held_end && offset > start_) {
        const auto gone = static_cast<std::size_t>(offset - start_);
        std::memmove(buffer_.data(), buffer_.data() + gone, held_ - gone);
        held_ -= gone;
        start_ = offset;
    }
    const std::uint64_t wanted = offset + count;
    while (start_ + held_ < wanted && !(end_ && start_ + held_ >= *end_)) {
        // Blocks grow from small to block_, so that a small input costs little.
        std::size_t more = next_block_;
        next_block_ = std::min(block_, next_block_ * 2);
        // No block beyond a known end: small inputs stay small.
        if (const auto size = source_.size();
            size && *size - std::min(*size, start_ + held_) < more)
            more = static_cast<std::size_t>(*size - std::min(*size, start_ + held_));
        if (more == 0) {
            end_ = start_ + held_;
            break;
        }
        if (buffer_.size() < held_ + more)
            buffer_.resize(std::max(held_ + more, std::min(2 * buffer_.size(), held_ + block_)));
        const std::size_t got =
            source_.read_at(start_ + held_, std::span<std::uint8_t>(buffer_.data() + held_, more));
        held_ += got;
        if (got < more) end_ = start_ + held_;
    }
    if (offset >= start_ + held_) return {};
    const auto from = static_cast<std::size_t>(offset - start_);
    return {buffer_.data() + from, std::min<std::size_t>(count, held_ - from)};
}

}  // namespace zivirozo::logs
