#include "platform/MemoryPrefault.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

namespace sorvi::platform {

void prefaultForWriting(void* data, std::size_t bytes) noexcept {
    static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (data == nullptr || pageSize == 0) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + pageSize - 1) / pageSize * pageSize;
    const std::uintptr_t end = (begin + bytes) / pageSize * pageSize;
    if (end <= first) return;
    // The range lies inside the caller's own writable allocation, so populating it changes
    // nothing but when the pages are made; a failure (EINVAL on older kernels) leaves that to
    // the first writes.
    (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

void returnFreeHeapPages() noexcept {
    (void)::malloc_trim(0);
}

}  // namespace sorvi::platform
