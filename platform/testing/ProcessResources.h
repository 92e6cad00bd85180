#pragma once

#include <cstddef>

namespace sorvi::testing {

// What this process holds now, as the kernel counts it: its threads (/proc/self/task), its
// inotify instances (descriptors that are links to anon_inode:inotify; a user has 128 of them for
// every program), and its resident memory in bytes (/proc/self/statm). For tests and benchmarks
// that check what a piece of work gives back.
struct ProcessResources {
    std::size_t threads = 0;
    std::size_t inotifyInstances = 0;
    std::size_t residentBytes = 0;
};

[[nodiscard]] ProcessResources processResourcesNow();

}  // namespace sorvi::testing
