// POSIX stand-in for WriteFile: the handle is a file descriptor carried in a
// pointer-sized integer.
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>

#include <pthread.h>
#include <unistd.h>

#include "entry/decode_record.h"
#include "entry/handle_output.h"

namespace zivirozo {
namespace {

struct Descriptor {
    int fd;
    bool broken_pipe;
};

// One piece is one blocking write of all its bytes: a short write or an
// interrupted call continues where it stopped; an error abandons the rest of
// the piece. A zero-length piece is still one call.
int ZIVIROZO_CALL write_piece(void* context, const char* text, std::size_t length) {
    auto& out = *static_cast<Descriptor*>(context);
    std::size_t done = 0;
    do {
        const ssize_t n = ::write(out.fd, text + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EPIPE) out.broken_pipe = true;
        if (n < 0 || (n == 0 && length > done)) return 0;
        done += static_cast<std::size_t>(n);
    } while (done < length);
    return 1;
}

// A write to a pipe whose reader is gone raises SIGPIPE, which would kill the
// host. For the length of one record the signal is blocked in this thread,
// and a SIGPIPE raised by our own writes is taken back before the caller's
// mask returns.
class PipeSignalBlock {
  public:
    PipeSignalBlock() {
        sigemptyset(&pipe_only_);
        sigaddset(&pipe_only_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_only_, &previous_);
    }
    PipeSignalBlock(const PipeSignalBlock&) = delete;
    PipeSignalBlock& operator=(const PipeSignalBlock&) = delete;

    // Only when the caller had not blocked SIGPIPE: then none was pending
    // before, so the one pending now is ours.
    void release(bool raised_by_us) {
        if (raised_by_us && !sigismember(&previous_, SIGPIPE)) {
            const timespec no_wait{};
            sigtimedwait(&pipe_only_, nullptr, &no_wait);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

  private:
    sigset_t pipe_only_;
    sigset_t previous_;
};

}  // namespace

int decode_to_handle(void* out, const std::uint8_t* record, std::uint32_t extent) {
    Descriptor descriptor{static_cast<int>(reinterpret_cast<std::intptr_t>(out)), false};
    PipeSignalBlock block;
    const int result = decode_record(record, extent, write_piece, &descriptor);
    block.release(descriptor.broken_pipe);
    return result;
}

}  // namespace zivirozo
