#include "windows/console.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#endif

namespace zivirozo::cli {

#if defined(_WIN32)
namespace {

// What the session changed, for the end of the run and for the control
// handler, which Windows calls on a thread of its own.
struct SavedConsole {
    UINT code_page = 0;  // 0: left alone
    HANDLE error_handle = INVALID_HANDLE_VALUE;
    DWORD error_mode = 0;
    bool error_mode_changed = false;
};
SavedConsole saved;

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
           GetConsoleMode(handle, &mode) != 0;
}

void restore_console() {
    if (saved.code_page != 0) SetConsoleOutputCP(saved.code_page);
    if (saved.error_mode_changed) SetConsoleMode(saved.error_handle, saved.error_mode);
    saved = SavedConsole{};
}

BOOL WINAPI on_control(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT)
        restore_console();
    return FALSE;  // the default handler ends the process
}

// Old consoles fail on one large write (their buffer is a shared 64 KiB heap).
constexpr std::size_t kUnitsPerWrite = 8192;

class WindowsConsoleOutput final : public ConsoleOutput {
  public:
    WindowsConsoleOutput(HANDLE console, ConsoleEncoding encoding)
        : console_(console), text_(encoding) {}
    // A sequence left unfinished at the end still shows, as U+FFFD.
    ~WindowsConsoleOutput() override {
        text_.finish(pending_);
        flush();
    }

    bool write(std::string_view bytes) override {
        if (!error_.empty()) return false;
        text_.append(bytes, pending_);
        return bytes.find('\n') == std::string_view::npos || flush();
    }

    bool flush() override {
        if (!error_.empty()) return false;
        // What went to standard error before this text shows before it.
        std::fflush(stderr);
        std::size_t at = 0;
        while (at < pending_.size()) {
            std::size_t count = std::min(kUnitsPerWrite, pending_.size() - at);
            // A surrogate pair stays in one write.
            if (at + count < pending_.size() && pending_[at + count - 1] >= 0xD800 &&
                pending_[at + count - 1] <= 0xDBFF)
                --count;
            DWORD written = 0;
            if (WriteConsoleW(console_, pending_.data() + at, static_cast<DWORD>(count), &written,
                              nullptr) == 0 ||
                written == 0) {
                error_ = "the console refused the text (Windows error " +
                         std::to_string(GetLastError()) + ")";
                return false;
            }
            at += written;
        }
        pending_.clear();
        return true;
    }

    const std::string& error() const override { return error_; }

  private:
    HANDLE console_;
    ConsoleText text_;
    std::u16string pending_;
    std::string error_;
};

}  // namespace

ConsoleSession::ConsoleSession() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (!is_console(output) && !is_console(error)) return;
    const UINT code_page = GetConsoleOutputCP();
    if (code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8) != 0) saved.code_page = code_page;
    DWORD mode = 0;
    if (is_console(error) && GetConsoleMode(error, &mode) != 0 &&
        (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 &&
        SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
        saved.error_handle = error;
        saved.error_mode = mode;
        saved.error_mode_changed = true;
    }
    if (is_console(error)) {
        // Whole messages in one write each, as bytes: a UTF-8 sequence cut
        // between two writes, or read in the ANSI code page on its way, shows
        // as other characters. Text mode would add nothing a console needs,
        // as it takes "\n" alone as a new line.
        _setmode(_fileno(stderr), _O_BINARY);
        std::setvbuf(stderr, nullptr, _IOFBF, 1 << 16);
    }
    SetConsoleCtrlHandler(on_control, TRUE);
}

ConsoleSession::~ConsoleSession() {
    std::fflush(stdout);
    std::fflush(stderr);
    restore_console();
    SetConsoleCtrlHandler(on_control, FALSE);
}

std::unique_ptr<ConsoleOutput> ConsoleOutput::for_stream(std::FILE* stream,
                                                         ConsoleEncoding encoding) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (!is_console(handle)) return nullptr;
    return std::make_unique<WindowsConsoleOutput>(handle, encoding);
}

#else

ConsoleSession::ConsoleSession() = default;
ConsoleSession::~ConsoleSession() = default;

std::unique_ptr<ConsoleOutput> ConsoleOutput::for_stream(std::FILE*, ConsoleEncoding) {
    return nullptr;
}

#endif

}  // namespace zivirozo::cli
