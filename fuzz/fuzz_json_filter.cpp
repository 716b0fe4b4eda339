// The JSON Lines filter: each line comes back as it came, or as it came with
// the decode put before its closing brace, and what it adds is JSON.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "zivirozo/logs/json_filter.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view line) {
    std::fprintf(stderr, "json filter: %s: %.*s\n", what, static_cast<int>(line.size()),
                 line.data());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static zivirozo::logs::JsonEventFilter filter;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at <= input.size();) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        const std::string_view line = input.substr(at, end - at);
        const std::string_view out = filter.filter(line);
        if (out != line) {
            // The line's bytes up to its last closing brace, then the decode, then its rest.
            const std::size_t brace = line.find_last_not_of(" \t\r");
            if (brace == std::string_view::npos || line[brace] != '}' ||
                out.size() <= line.size() || out.substr(0, brace) != line.substr(0, brace) ||
                out.substr(out.size() - (line.size() - brace)) != line.substr(brace) ||
                out.find("\"zivirozo\":{", brace) == std::string_view::npos)
                fail("a line changed other than by the decode added", line);
        }
        at = end + 1;
    }
    return 0;
}
