// Counts the heap allocations the test program makes while counting is on:
// every global operator new, and the C library's malloc, calloc, realloc and
// aligned allocations. The replacements (allocation_counter.cpp, glibc only)
// are linked into the test program alone, and not in sanitizer builds, whose
// runtime owns the allocator.
#pragma once

#include <cstddef>

namespace zivirozo::testing {

// Counts allocations, on any thread, for as long as it lives.
class AllocationCount {
  public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    std::size_t operator_new_calls() const;
    std::size_t c_library_calls() const;
};

// What a count saw of one allocation through operator new and one through
// malloc: a test checks both are 1 before it takes a count of zero to mean
// that nothing allocated.
struct ProbeCounts {
    std::size_t operator_new_calls;
    std::size_t c_library_calls;
};
ProbeCounts count_one_allocation_of_each_kind();

}  // namespace zivirozo::testing
