#include "libyal_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zivirozo::logs {

namespace {

// The input as libbfio sees it. libbfio's own memory range reads past the end
// of its range when asked for bytes at that end (seen with libevt's recovery
// scan on a damaged .evt), so the input is served by callbacks whose reads are
// bounded by the bytes that are there.
struct BoundedMemory {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset = 0;
    bool open = false;
};

BoundedMemory& memory_of(intptr_t* io_handle) {
    return *reinterpret_cast<BoundedMemory*>(io_handle);
}

int free_memory(intptr_t** io_handle, libbfio_error_t**) {
    delete reinterpret_cast<BoundedMemory*>(*io_handle);
    *io_handle = nullptr;
    return 1;
}

int clone_memory(intptr_t** destination, intptr_t* source, libbfio_error_t**) {
    if (source == nullptr) {
        *destination = nullptr;
        return 1;
    }
    const BoundedMemory& from = memory_of(source);
    *destination = reinterpret_cast<intptr_t*>(new BoundedMemory{from.data, from.size});
    return 1;
}

int open_memory(intptr_t* io_handle, int, libbfio_error_t**) {
    memory_of(io_handle).open = true;
    memory_of(io_handle).offset = 0;
    return 1;
}

int close_memory(intptr_t* io_handle, libbfio_error_t**) {
    memory_of(io_handle).open = false;
    return 0;
}

ssize_t read_memory(intptr_t* io_handle, uint8_t* buffer, size_t size, libbfio_error_t**) {
    BoundedMemory& memory = memory_of(io_handle);
    if (!memory.open || memory.offset >= memory.size) return 0;
    const std::size_t count = std::min(size, memory.size - memory.offset);
    std::memcpy(buffer, memory.data + memory.offset, count);
    memory.offset += count;
    return static_cast<ssize_t>(count);
}

ssize_t refuse_write(intptr_t*, const uint8_t*, size_t, libbfio_error_t**) {
    return -1;
}

off64_t seek_memory(intptr_t* io_handle, off64_t offset, int whence, libbfio_error_t**) {
    BoundedMemory& memory = memory_of(io_handle);
    off64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<off64_t>(memory.offset);
    else if (whence == SEEK_END)
        base = static_cast<off64_t>(memory.size);
    else if (whence != SEEK_SET)
        return -1;
    if (offset < -base) return -1;
    memory.offset = static_cast<std::size_t>(base + offset);
    return static_cast<off64_t>(memory.offset);
}

int memory_exists(intptr_t*, libbfio_error_t**) {
    return 1;
}

int memory_is_open(intptr_t* io_handle, libbfio_error_t**) {
    return memory_of(io_handle).open ? 1 : 0;
}

int memory_size(intptr_t* io_handle, size64_t* size, libbfio_error_t**) {
    *size = memory_of(io_handle).size;
    return 1;
}

}  // namespace

MemoryInput::MemoryInput(std::span<const std::uint8_t> bytes) {
    libbfio_error_t* error = nullptr;
    auto* memory = new BoundedMemory{bytes.data(), bytes.size()};
    if (libbfio_handle_initialize(
            &handle_, reinterpret_cast<intptr_t*>(memory), free_memory, clone_memory, open_memory,
            close_memory, read_memory, refuse_write, seek_memory, memory_exists, memory_is_open,
            memory_size, LIBBFIO_FLAG_IO_HANDLE_MANAGED | LIBBFIO_FLAG_IO_HANDLE_CLONE_BY_FUNCTION,
            &error) != 1) {
        delete memory;
        handle_ = nullptr;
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

}  // namespace zivirozo::logs
