// A progress bar on standard error while a long input is read, when standard
// error is a terminal that the output does not go to: on one terminal the bar
// and the lines of output would break into each other.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zivirozo::tool {

class Progress {
  public:
    // `delay`: how long an input is read before the bar is first drawn.
    Progress(std::FILE* terminal, bool enabled, std::chrono::milliseconds delay)
        : terminal_(terminal), enabled_(enabled), delay_(delay) {}

    void start(std::string_view name);
    // Redraws at most ten times a second, once the input has taken `delay`
    // (with none, the first update draws).
    void update(std::uint64_t done, std::uint64_t total);
    // Erases the bar, before other text goes to the terminal and at the end.
    void clear();

  private:
    using Clock = std::chrono::steady_clock;
    std::FILE* terminal_;
    bool enabled_;
    std::chrono::milliseconds delay_;
    bool shown_ = false;
    std::size_t drawn_width_ = 0;  // bytes, at least the columns the bar took
    std::string name_;
    Clock::time_point started_;
    Clock::time_point drawn_;
};

}  // namespace zivirozo::tool
