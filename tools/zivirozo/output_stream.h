// Standard output as the renderers' sink: it notices when writing fails, and
// on Windows writes to a console as UTF-16.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "windows/console.h"
#include "zivirozo/logs/render.h"

namespace zivirozo::cli {

// An output stream that notices when writing fails (a full disk, a closed pipe).
class OutputStream final : public logs::TextSink {
  public:
    explicit OutputStream(std::FILE* file) : file_(file) {}
    // When the stream is a console on Windows, the text, in `encoding`, goes
    // to it as UTF-16 from here on (windows/console.h); a no-op otherwise.
    void use_console(ConsoleEncoding encoding) {
        console_ = ConsoleOutput::for_stream(file_, encoding);
    }
    void write(std::string_view text) override;
    bool flush();
    bool failed() const { return !error_.empty(); }
    // The reader of a pipe went away (`head`): the run ends quietly.
    bool closed() const { return closed_; }
    const std::string& error() const { return error_; }

  private:
    void fail(int error);

    std::FILE* file_;
    std::unique_ptr<ConsoleOutput> console_;
    std::string error_;
    bool closed_ = false;
};

}  // namespace zivirozo::cli
