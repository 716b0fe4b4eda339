// A progress bar on standard error while a long input is read, when standard
// error is a terminal that the output does not go to: on one terminal the bar
// and the lines of output would break into each other.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zivirozo::cli {

class Progress {
  public:
    Progress(std::FILE* terminal, bool enabled)
        : terminal_(terminal), enabled_(enabled), delay_(first_draw_delay()) {}

    void start(std::string_view name);
    // Redraws at most ten times a second, once the input has taken half a
    // second (see first_draw_delay).
    void update(std::uint64_t done, std::uint64_t total);
    // Erases the bar, before other text goes to the terminal and at the end.
    void clear();

  private:
    using Clock = std::chrono::steady_clock;
    // Half a second, unless ZIVIROZO_PROGRESS_DELAY_MS says otherwise: the
    // tests set it (0: the first update draws) to see the bar over logs that
    // are read in less. It is not an option for users.
    static std::chrono::milliseconds first_draw_delay();

    std::FILE* terminal_;
    bool enabled_;
    std::chrono::milliseconds delay_;
    bool shown_ = false;
    std::size_t drawn_width_ = 0;  // bytes, at least the columns the bar took
    std::string name_;
    Clock::time_point started_;
    Clock::time_point drawn_;
};

}  // namespace zivirozo::cli
