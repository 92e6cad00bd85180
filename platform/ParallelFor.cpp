/*
 * Threads take iteration numbers from one shared atomic counter until it passes the end, so the
 * work has no fixed split between them.
 */
#include "platform/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace sorvi::platform {

void parallelFor(std::size_t iterations, const std::function<void(std::size_t)>& body) {
    parallelFor(iterations, std::max<std::size_t>(1, std::thread::hardware_concurrency()), body);
}

void parallelFor(std::size_t iterations, std::size_t maxThreads, const std::function<void(std::size_t)>& body) {
    if (iterations == 0) return;
    const std::size_t threadCount = std::min(iterations, std::max<std::size_t>(1, maxThreads));
    std::atomic<std::size_t> next{0};
    auto drain = [&] {
        for (std::size_t i = next.fetch_add(1); i < iterations; i = next.fetch_add(1)) body(i);
    };
    // Declared after the counter and the lambda, so destroyed before them: each jthread joins in
    // its destructor while what it refers to still exists.
    std::vector<std::jthread> helpers;
    helpers.reserve(threadCount - 1);
    for (std::size_t t = 1; t < threadCount; ++t) helpers.emplace_back(drain);
    drain();
}

}  // namespace sorvi::platform
