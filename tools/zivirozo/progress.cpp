#include "progress.h"

namespace zivirozo::cli {

std::chrono::milliseconds Progress::first_draw_delay() {
    const char* text = std::getenv("ZIVIROZO_PROGRESS_DELAY_MS");
    if (text != nullptr && *text >= '0' && *text <= '9') {
        char* end = nullptr;
        const unsigned long value = std::strtoul(text, &end, 10);
        if (*end == '\0') return std::chrono::milliseconds(value);
    }
    return std::chrono::milliseconds(500);
}

void Progress::start(std::string_view name) {
    clear();
    name_ = name;
    started_ = drawn_ = Clock::now();
}

void Progress::update(std::uint64_t done, std::uint64_t total) {
    if (!enabled_ || total == 0) return;
    using namespace std::chrono_literals;
    const auto now = Clock::now();
    if (now - started_ < delay_ || (shown_ && now - drawn_ < 100ms)) return;
    drawn_ = now;
    constexpr int kWidth = 30;
    const auto filled = static_cast<int>(done * kWidth / total);
    const int written = std::fprintf(terminal_, "\r%s [%.*s%*s] %3u%%", name_.c_str(), filled,
                                     "##############################", kWidth - filled, "",
                                     static_cast<unsigned>(done * 100 / total));
    if (written > 0) drawn_width_ = static_cast<std::size_t>(written);
    std::fflush(terminal_);
    shown_ = true;
}

void Progress::clear() {
    if (!shown_) return;
    // Spaces over the bar, not an erase escape: a console without
    // virtual-terminal processing would show the escape as text.
    std::fprintf(terminal_, "\r%*s\r", static_cast<int>(drawn_width_), "");
    std::fflush(terminal_);
    shown_ = false;
}

}  // namespace zivirozo::cli
