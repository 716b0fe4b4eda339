// What the tool writes to a console, as the UTF-16 that WriteConsoleW shows
// in any script whatever the console's code page.
#pragma once

#include <string>
#include <string_view>

namespace zivirozo::cli {

// The encoding of the bytes written: the tool's UTF-8, or with --crlf the
// library's Windows-1252.
enum class ConsoleEncoding { kUtf8, kCp1252 };

// Converts one write at a time. A UTF-8 sequence split between two writes is
// held back until its end arrives, so that it is not shown as two
// replacement characters.
class ConsoleText {
  public:
    explicit ConsoleText(ConsoleEncoding encoding) : encoding_(encoding) {}

    void append(std::string_view bytes, std::u16string& out);
    // The bytes of a sequence that never ended, as U+FFFD.
    void finish(std::u16string& out);

  private:
    ConsoleEncoding encoding_;
    std::string held_;
};

}  // namespace zivirozo::cli
