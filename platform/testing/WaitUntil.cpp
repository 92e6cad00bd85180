/*
 * Polls a condition against a steady clock, so a change of the system time does not move the
 * deadline.
 */
#include "platform/testing/WaitUntil.h"

#include <thread>

namespace sorvi::testing {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Asked before the deadline is looked at, so even a zero limit gives one try.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace sorvi::testing
