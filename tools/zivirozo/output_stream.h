// Standard output as the renderers' sink: it notices when writing fails, and
// on Windows writes to a console as UTF-16.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "windows/console.h"
#include "zivirozo/logs/render.h"

namespace zivirozo::cli {

// The size of the blocks in which the output leaves: that of the buffer
// standard output had before this stream took its place, so that the bytes
// reach the file in the blocks they always did, and problems on standard
// error fall between the same blocks when both go to one pipe.
inline constexpr std::size_t kOutputBlock = std::size_t{1} << 16;

// An output stream that notices when writing fails (a full disk, a closed
// pipe). The renderers write a line at a time; the lines are gathered here
// and leave a whole block at a time, without the C library's work per line.
class OutputStream final : public logs::TextSink {
  public:
    explicit OutputStream(std::FILE* file)
        : file_(file), block_(std::make_unique_for_overwrite<char[]>(2 * kOutputBlock)) {}
    // When the stream is a console on Windows, the text, in `encoding`, goes
    // to it as UTF-16 from here on (windows/console.h); a no-op otherwise.
    void use_console(ConsoleEncoding encoding) {
        console_ = ConsoleOutput::for_stream(file_, encoding);
    }
    void write(std::string_view text) override;
    // A line is written in place at the end of the block, which has room
    // past its end for one line of up to kOutputBlock bytes; a block that
    // overflows leaves whole and the rest moves to the front of the next.
    // No room for the console, after a failure, or for a longer line.
    char* room(std::size_t size) override;
    void commit(std::size_t size) override;
    // Sends what is gathered on to the file, and the file's buffer on.
    bool flush();
    bool failed() const { return !error_.empty(); }
    // The reader of a pipe went away (`head`): the run ends quietly.
    bool closed() const { return closed_; }
    const std::string& error() const { return error_; }

  private:
    void send(const char* bytes, std::size_t size);
    void fail(int error);

    std::FILE* file_;
    std::unique_ptr<ConsoleOutput> console_;
    // A block and the room past it that room() lends; left unzeroed, since
    // no byte of it leaves before it is written.
    std::unique_ptr<char[]> block_;
    std::size_t held_ = 0;  // bytes gathered in block_, fewer than kOutputBlock
    std::string error_;
    bool closed_ = false;
};

}  // namespace zivirozo::cli
