// The report writer: every piece of decoded text leaves through here.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "common/line_format.h"
#include "zivirozo/zivirozo.h"

namespace zivirozo {

// Delivers pieces to a sink, one call per piece, never split or merged, in
// the order written. Formatted pieces are built in the line buffer that the
// owning decoder lent it. Write results are ignored: a failed piece does not
// stop the ones after it.
class Report {
  public:
    Report(zivirozo_write_fn sink, void* context, std::span<char> line)
        : sink_(sink), context_(context), line_(line) {}

    // The same destination, formatting into another decoder's line buffer.
    Report with_line(std::span<char> line) const { return Report(sink_, context_, line); }

    void write(std::string_view text) const { sink_(context_, text.data(), text.size()); }

    template <typename... Args>
    void format(std::type_identity_t<FormatString<Args...>> format, Args... args) const {
        write(format_line<Args...>(line_, format, args...));
    }

  private:
    zivirozo_write_fn sink_;
    void* context_;
    std::span<char> line_;
};

}  // namespace zivirozo
