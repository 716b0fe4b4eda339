#include "output_stream.h"

#include <cerrno>
#include <cstring>

#include "platform.h"

namespace zivirozo::cli {
void OutputStream::write(std::string_view text) {
    if (failed() || text.empty()) return;
    if (console_) {
        if (!console_->write(text)) error_ = console_->error();
        return;
    }
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail(errno);
}

bool OutputStream::flush() {
    if (console_) {
        if (!failed() && !console_->flush()) error_ = console_->error();
    } else if (!failed() && std::fflush(file_) != 0) {
        fail(errno);
    }
    return !failed();
}

void OutputStream::fail(int error) {
    error_ = std::strerror(error);
    closed_ = closed_pipe(error);
}

}  // namespace zivirozo::cli
