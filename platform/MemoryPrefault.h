#pragma once

#include <cstddef>

namespace sorvi::platform {

// Asks the kernel to back the whole pages inside [data, data + bytes) with memory now, in one
// call, instead of taking one page fault per page on first write: for a freshly reserved buffer
// that is about to be filled in full (a page fault costs far more than its share of one call).
// The contents are never changed, and pages already backed are left as they are. Best effort:
// where the kernel does not offer this (before Linux 5.14), nothing happens and the pages are
// faulted in on first write as usual.
void prefaultForWriting(void* data, std::size_t bytes) noexcept;

// Hands the whole pages the heap holds free back to the kernel. Memory freed in many small
// pieces stays resident, and a large allocation made next (which the heap serves with pages of
// its own) does not reuse it: call this after releasing many small objects and before filling a
// large buffer. Costs a walk over the heap's free lists; never changes live memory.
void returnFreeHeapPages() noexcept;

}  // namespace sorvi::platform
