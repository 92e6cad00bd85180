#pragma once

#include <chrono>
#include <functional>

namespace sorvi::testing {

// Asks `condition` every 2 ms until it holds or `limit` has passed, and says whether it held:
// for a test waiting on what another thread or process does, with a generous upper bound in
// place of a fixed sleep. The answer never depends on how fast the machine is, only whether
// the condition comes about within the bound.
[[nodiscard]] bool waitUntil(const std::function<bool()>& condition,
                             std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace sorvi::testing
