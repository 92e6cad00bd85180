#pragma once

#include <string_view>
#include <vector>

namespace sorvi::worker {

// The name of the thread that reads control lines (a cancel line, the end of input) while a
// request runs; it ends once it has seen either.
inline constexpr const char* kControlThreadName = "sorvi-control";

// The whole worker process after start-up: reads one request line from `inFd`, answers on
// `outFd`, reports a failure on `errFd` as "sorvi-scanner-worker: <message>". Returns the
// exit status (0 or 1). `arguments` are ignored: the worker has no options.
[[nodiscard]] int runWorker(const std::vector<std::string_view>& arguments, int inFd = 0, int outFd = 1, int errFd = 2);

}  // namespace sorvi::worker
