#include "output_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform.h"

namespace zivirozo::cli {

// A block leaves when it is full, as the C library's full buffer of the same
// size would leave it: a line that does not fit fills the block first.
void OutputStream::write(std::string_view text) {
    if (failed() || text.empty()) return;
    if (console_) {
        if (!console_->write(text)) error_ = console_->error();
        return;
    }
    const char* from = text.data();
    std::size_t left = text.size();
    while (left > 0 && !failed()) {
        const std::size_t part = std::min(left, kOutputBlock - held_);
        std::memcpy(block_.get() + held_, from, part);
        held_ += part;
        from += part;
        left -= part;
        if (held_ == kOutputBlock) {
            held_ = 0;
            send(block_.get(), kOutputBlock);
        }
    }
}

char* OutputStream::room(std::size_t size) {
    if (console_ || failed() || size > kOutputBlock) return nullptr;
    return block_.get() + held_;
}

// The bytes leave in the blocks write() would have sent them in.
void OutputStream::commit(std::size_t size) {
    held_ += size;
    if (held_ < kOutputBlock) return;
    held_ -= kOutputBlock;
    send(block_.get(), kOutputBlock);
    std::memmove(block_.get(), block_.get() + kOutputBlock, held_);
}

bool OutputStream::flush() {
    if (console_) {
        if (!failed() && !console_->flush()) error_ = console_->error();
        return !failed();
    }
    if (held_ > 0 && !failed()) {
        const std::size_t size = held_;
        held_ = 0;
        send(block_.get(), size);
    }
    if (!failed() && std::fflush(file_) != 0) fail(errno);
    return !failed();
}

void OutputStream::send(const char* bytes, std::size_t size) {
    if (std::fwrite(bytes, 1, size, file_) != size) fail(errno);
}

void OutputStream::fail(int error) {
    error_ = std::strerror(error);
    closed_ = closed_pipe(error);
}

}  // namespace zivirozo::cli
