#include "json_lines_filter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"
#include "zivirozo/logs/json_filter.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zivirozo::cli {
namespace {

// A line longer than this is no event a shipper sends: it is passed on in
// pieces, unread, so that memory stays bounded whatever comes in.
constexpr std::size_t kLongestLine = std::size_t{64} << 20;
constexpr std::size_t kBlock = std::size_t{1} << 16;

// What standard input has ready, at most `size` bytes; 0 at its end, -1 on an error.
long read_some(char* out, std::size_t size) {
#if defined(_WIN32)
    return _read(0, out, static_cast<unsigned>(size));
#else
    for (;;) {
        const ssize_t got = ::read(0, out, size);
        if (got >= 0 || errno != EINTR) return static_cast<long>(got);
    }
#endif
}

class LineWriter {
  public:
    bool write(std::string_view text) {
        if (failed_ || std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
            return fail();
        return true;
    }
    // Each answer leaves before more input is awaited: a pipeline that
    // waits for the line it sent is answered.
    bool flush() {
        if (failed_) return false;
        return std::fflush(stdout) == 0 || fail();
    }
    bool failed() const { return failed_; }
    bool reader_gone() const { return reader_gone_; }

  private:
    bool fail() {
        if (!failed_) reader_gone_ = closed_pipe(errno);
        failed_ = true;
        return false;
    }
    bool failed_ = false;
    bool reader_gone_ = false;
};

}  // namespace

int run_json_filter(const Options& options) {
#if defined(_WIN32)
    _setmode(0, _O_BINARY);
#endif
    logs::JsonEventFilter filter(options.json_fields, options.run.aliases);
    LineWriter out;
    std::string line;      // the line being gathered, without its end
    bool passing = false;  // the rest of an over-long line is passed on unread
    std::uint64_t too_long = 0;
    std::vector<char> block(kBlock);
    bool read_error = false;
    for (;;) {
        const long got = read_some(block.data(), block.size());
        if (got < 0) {
            read_error = true;
            break;
        }
        if (got == 0) break;
        std::string_view rest(block.data(), static_cast<std::size_t>(got));
        while (!rest.empty() && !out.failed()) {
            const std::size_t newline = rest.find('\n');
            const std::string_view piece = rest.substr(0, newline);
            rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
            if (passing) {
                out.write(piece);
            } else if (line.size() + piece.size() > kLongestLine) {
                ++too_long;
                out.write(line);
                out.write(piece);
                line.clear();
                passing = true;
            } else {
                line += piece;
            }
            if (newline == std::string_view::npos) break;
            if (!passing) out.write(filter.filter(line));
            out.write("\n");
            line.clear();
            passing = false;
        }
        if (out.failed() || !out.flush()) break;
    }
    // A last line without its line end is answered without one.
    if (!out.failed() && !passing && !line.empty()) out.write(filter.filter(line));
    out.flush();

    const logs::JsonFilterCounts& counts = filter.counts();
    if (read_error)
        std::fprintf(stderr, "zivirozo: --filter: cannot read standard input: %s\n",
                     std::strerror(errno));
    if (out.failed() && !out.reader_gone())
        std::fputs("zivirozo: --filter: cannot write standard output\n", stderr);
    if (!options.quiet) {
        std::fprintf(stderr, "zivirozo: --filter: %llu lines, %llu decoded, %llu not JSON objects",
                     static_cast<unsigned long long>(counts.lines + too_long),
                     static_cast<unsigned long long>(counts.decoded),
                     static_cast<unsigned long long>(counts.malformed + too_long));
        if (counts.malformed + too_long > 0) std::fputs(" (passed on as they came)", stderr);
        std::fputs("\n", stderr);
    }
    return read_error || (out.failed() && !out.reader_gone()) ? exit_code::kUnreadable
                                                              : exit_code::kSuccess;
}

}  // namespace zivirozo::cli
