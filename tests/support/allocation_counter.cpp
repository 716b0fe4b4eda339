#include "support/allocation_counter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace zivirozo::testing {
namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> new_calls{0};
std::atomic<std::size_t> c_calls{0};

void note(std::atomic<std::size_t>& calls) {
    if (counting.load(std::memory_order_relaxed)) calls.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

AllocationCount::AllocationCount() {
    new_calls = 0;
    c_calls = 0;
    counting = true;
}

AllocationCount::~AllocationCount() {
    counting = false;
}

std::size_t AllocationCount::operator_new_calls() const {
    return new_calls.load();
}

std::size_t AllocationCount::c_library_calls() const {
    return c_calls.load();
}

// Keeps the compiler from dropping an allocation whose block is never used.
static void escape(void* block) {
    asm volatile("" : : "g"(block) : "memory");
}

ProbeCounts count_one_allocation_of_each_kind() {
    const AllocationCount probe;
    void* object = ::operator new(32);
    escape(object);
    ::operator delete(object);
    void* block = std::malloc(32);
    escape(block);
    std::free(block);
    return {probe.operator_new_calls(), probe.c_library_calls()};
}

}  // namespace zivirozo::testing

// glibc lets a program replace its allocator; these count and hand on to
// glibc's own, so every block still suits the rest of the C library.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) noexcept {
    zivirozo::testing::note(zivirozo::testing::c_calls);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    zivirozo::testing::note(zivirozo::testing::c_calls);
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) noexcept {
    zivirozo::testing::note(zivirozo::testing::c_calls);
    return __libc_realloc(block, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    zivirozo::testing::note(zivirozo::testing::c_calls);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    zivirozo::testing::note(zivirozo::testing::c_calls);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept {
    zivirozo::testing::note(zivirozo::testing::c_calls);
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* result = __libc_memalign(alignment, size);
    if (result == nullptr) return ENOMEM;
    *block = result;
    return 0;
}
void free(void* block) noexcept {
    __libc_free(block);
}
}  // extern "C"

namespace {
void* allocate_uncounted(std::size_t size) {
    return __libc_malloc(size == 0 ? 1 : size);
}
void* allocate_aligned_uncounted(std::size_t size, std::size_t alignment) {
    return __libc_memalign(alignment, size == 0 ? 1 : size);
}
void release(void* block) {
    __libc_free(block);
}
}  // namespace

// The replaceable global allocation functions; the standard library's
// nothrow, array and sized forms call these.
void* operator new(std::size_t size) {
    zivirozo::testing::note(zivirozo::testing::new_calls);
    if (void* block = allocate_uncounted(size)) return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    zivirozo::testing::note(zivirozo::testing::new_calls);
    if (void* block = allocate_aligned_uncounted(size, static_cast<std::size_t>(alignment)))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    release(block);
}
