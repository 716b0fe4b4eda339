// Decodes a mixed log through one entry, for callgrind to count the
// instructions of each call:
//
//   zivirozo_export_loop export|decode RECORDS
//
// "export" calls PrintHalvorenEvent for every record with /dev/null as the
// descriptor; "decode" calls zivirozo_decode with a sink that only counts.
// The log is built before the first call, outside both entries, so collecting
// only inside the entry (valgrind --toggle-collect) leaves it out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "support/sample_log.h"
#include "zivirozo/zivirozo.h"

namespace {

int ZIVIROZO_CALL count_piece(void* context, const char*, size_t) {
    ++*static_cast<std::size_t*>(context);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool export_entry = argc == 3 && std::strcmp(argv[1], "export") == 0;
    const bool decode_entry = argc == 3 && std::strcmp(argv[1], "decode") == 0;
    const long records = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if ((!export_entry && !decode_entry) || records <= 0) {
        std::fputs("usage: zivirozo_export_loop export|decode RECORDS\n", stderr);
        return 2;
    }
    const auto log = zivirozo::testing::sample_log(zivirozo::testing::LogMix::mixed,
                                                   static_cast<std::size_t>(records));
    const int fd = open("/dev/null", O_WRONLY);
    if (fd < 0) {
        std::perror("/dev/null");
        return 1;
    }
    void* const out = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd));
    std::size_t decoded = 0;
    std::size_t pieces = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        const int result =
            export_entry ? PrintHalvorenEvent(out, log.record(i))
                         : zivirozo_decode(log.record(i), log.record_size(i), count_piece, &pieces);
        decoded += static_cast<std::size_t>(result);
    }
    close(fd);
    std::printf("records %zu decoded %zu\n", log.size(), decoded);
    return 0;
}
