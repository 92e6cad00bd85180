#pragma once

#include "platform/Result.h"

namespace sorvi::platform {

// The scheduling priority of the calling thread alone (on Linux, the niceness of a thread is its
// own): -20 (first) to 19 (last).
[[nodiscard]] Result<int> threadNiceness();

// Lowers the calling thread to `niceness` when it runs at a higher priority; a thread at or
// below it stays where it is. Threads it starts afterwards inherit it. Without privileges a
// thread cannot be raised back, so lower only a thread that keeps the priority for good.
[[nodiscard]] Status lowerThreadPriority(int niceness);

}  // namespace sorvi::platform
