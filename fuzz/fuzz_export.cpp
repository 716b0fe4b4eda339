// The POSIX export writing to a real descriptor: the record is taken to be as
// long as its Length field says, so the input's own size becomes its Length.
// What reaches the descriptor must be exactly the pieces the size-aware entry
// gives for the same record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "zivirozo/zivirozo.h"

namespace {

int ZIVIROZO_CALL append(void* context, const char* text, size_t length) {
    static_cast<std::string*>(context)->append(text, length);
    return 1;
}

int output_file() {
    static const int fd = memfd_create("zivirozo-fuzz-export", 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > UINT32_MAX) return -1;
    const auto record = std::make_unique<std::uint8_t[]>(size);
    std::memcpy(record.get(), data, size);
    for (int i = 0; i < 4; ++i) record[i] = static_cast<std::uint8_t>(size >> (8 * i));

    const int fd = output_file();
    if (fd < 0 || ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::abort();
    const int result =
        PrintHalvorenEvent(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), record.get());

    std::string expected;
    const int expected_result = zivirozo_decode(record.get(), size, append, &expected);
    const off_t written = lseek(fd, 0, SEEK_CUR);
    std::string actual(static_cast<std::size_t>(written), '\0');
    if (pread(fd, actual.data(), actual.size(), 0) != written) std::abort();
    if (result != expected_result || actual != expected) {
        std::fprintf(stderr, "export wrote %zu bytes (result %d), expected %zu (result %d)\n",
                     actual.size(), result, expected.size(), expected_result);
        std::abort();
    }
    return 0;
}
