// The decoded records on standard output: a header line and the library's
// text for each, or one JSON object per line.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/log_event.h"
#include "summary.h"
#include "windows/console.h"

namespace zivirozo::tool {

// An output stream that notices when writing fails (a full disk, a closed pipe).
class OutputStream {
  public:
    explicit OutputStream(std::FILE* file) : file_(file) {}
    // When the stream is a console on Windows, the text, in `encoding`, goes
    // to it as UTF-16 from here on (windows/console.h); a no-op otherwise.
    void use_console(ConsoleEncoding encoding) {
        console_ = ConsoleOutput::for_stream(file_, encoding);
    }
    void write(std::string_view text);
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

struct RecordView {
    std::string_view file;  // empty for the event given on the command line
    const LogEvent& event;
    bool recovered = false;
    std::string_view decoded_as;  // the family an alias decoded it as; empty without one
};

enum class OutputFormat { kText, kJson };

class Output {
  public:
    virtual ~Output() = default;
    // Called before the records of each input when there are several.
    virtual void begin_input(std::string_view name) = 0;
    // `text` is the library's text: Windows-1252, CRLF line ends.
    virtual void decoded(const RecordView& record, std::string_view text) = 0;
    virtual void not_decoded(const RecordView& record) = 0;
    // The overview of `input` (a file, or "(all inputs)").
    virtual void summary(std::string_view input, const std::vector<SummaryRow>& rows) = 0;
};

// `exact`: the library's bytes unchanged; otherwise UTF-8 with the
// platform's line ends.
std::unique_ptr<Output> make_output(OutputFormat format, bool exact, OutputStream& stream);

// "2024-03-01 08:09:13 UTC", or with `iso` "2024-03-01T08:09:13Z".
std::string format_time(std::uint32_t seconds, bool iso);

}  // namespace zivirozo::tool
