#include "libyal_input.h"

namespace zivirozo::tool {

MemoryInput::MemoryInput(std::span<const std::uint8_t> bytes) {
    libbfio_error_t* error = nullptr;
    // libbfio reads the range and never writes it, despite the pointer's type.
    auto* data = const_cast<std::uint8_t*>(bytes.data());
    if (libbfio_memory_range_initialize(&handle_, &error) != 1 ||
        libbfio_memory_range_set(handle_, data, bytes.size(), &error) != 1) {
        char message[512] = "cannot set up the input";
        if (error) libbfio_error_sprint(error, message, sizeof message);
        error_ = message;
        libbfio_error_free(&error);
    }
}

MemoryInput::~MemoryInput() {
    if (handle_) libbfio_handle_free(&handle_, nullptr);
}

std::uint32_t unix_seconds(std::uint64_t filetime) {
    constexpr std::uint64_t kUnixEpoch = 116444736000000000;
    if (filetime < kUnixEpoch) return 0;
    const std::uint64_t seconds = (filetime - kUnixEpoch) / 10000000;
    return seconds > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(seconds);
}

}  // namespace zivirozo::tool
