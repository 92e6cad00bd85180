#pragma once

#include <cstddef>
#include <functional>

namespace sorvi::platform {

// Runs body(0) … body(iterations − 1), each exactly once, spread over at most
// min(iterations, hardware threads) threads (the calling thread among them), and returns when
// all have finished. The order in which iterations start is not defined. `body` must be safe to
// call from several threads at once and must not throw (an escaping exception ends the process,
// as from any thread function). Blocking.
void parallelFor(std::size_t iterations, const std::function<void(std::size_t)>& body);
// The same over at most `maxThreads` threads (at least one): a new iteration starts only when
// one of them is free, so no more than `maxThreads` bodies ever run at once.
void parallelFor(std::size_t iterations, std::size_t maxThreads, const std::function<void(std::size_t)>& body);

}  // namespace sorvi::platform
