#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace sorvi::platform {

// Runs `work` on a helper thread and waits for its answer at most `deadline`: for a call that a
// file system which stopped answering (a network share whose server went away, a FUSE daemon
// that hangs) can block for minutes or for ever. Nothing when the deadline passed first; the
// helper thread then owns `work` and its answer, finishes on its own whenever the call returns,
// and leaves nothing dangling: `work` must therefore own everything it uses (copies, shared
// pointers), and touch no object with static storage that exit destroys. A thread blocked in such
// a call never holds up the end of the process: exit ends every thread with it. Thread-safe.
template <typename Work>
[[nodiscard]] std::optional<std::invoke_result_t<Work&>> callWithin(std::chrono::milliseconds deadline, Work work) {
    using Answer = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> future = promise->get_future();
    std::thread([promise, work = std::move(work)]() mutable { promise->set_value(work()); }).detach();
    if (future.wait_for(deadline) != std::future_status::ready) return std::nullopt;
    return future.get();
}

}  // namespace sorvi::platform
