#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace sorvi::cleanup {

// Shares the items of a large plan (or request) out among a few threads for the steps whose
// items are independent of one another: preparing and checking each item, and removing the
// groups of a permanent plan. Smaller ones are worth no thread.
struct CleanupItemRuns {
    CleanupItemRuns() = delete;

    // Fewer items than this go in one pass on the calling thread.
    static constexpr std::size_t minItems = 1024;
    // One thread for about this many items, and never more than maxThreads.
    static constexpr std::size_t itemsPerThread = 1024;
    static constexpr std::size_t maxThreads = 4;

    // Runs body(begin, end) over consecutive runs covering [0, count): the first run on the
    // calling thread, the others each on a thread of its own (or on the calling thread too,
    // when no thread can be started). Returns once every run has finished.
    template <typename Body>
    static void forEach(std::size_t count, Body&& body) {
        const std::size_t runs = std::clamp<std::size_t>(count / itemsPerThread, 1, maxThreads);
        const std::size_t length = (count + runs - 1) / runs;
        std::vector<std::thread> threads;
        threads.reserve(runs);
        for (std::size_t run = 1; run < runs; ++run) {
            const std::size_t begin = std::min(count, run * length);
            const std::size_t end = std::min(count, begin + length);
            try {
                threads.emplace_back([&body, begin, end] { body(begin, end); });
            } catch (const std::system_error&) {
                body(begin, end);
            }
        }
        body(std::size_t{0}, std::min(count, length));
        for (std::thread& thread : threads) thread.join();
    }
};

}  // namespace sorvi::cleanup
