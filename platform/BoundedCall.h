#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

// The one way of giving a call a bound: for a call that a file system which stopped answering (a
// network share whose server went away, a FUSE daemon that hangs) can block for minutes or for
// ever. The call runs on a detached helper thread; the caller waits for its answer until a
// deadline and goes on without it after. Given up on, the helper thread owns `work` and its
// answer, finishes on its own whenever the call returns, and leaves nothing dangling: `work` must
// therefore own everything it uses (copies, shared pointers), and touch no object with static
// storage that exit destroys. A thread blocked in such a call never holds up the end of the
// process: exit ends every thread with it.
//
// When no helper thread can start (the process or the user ran out of threads or memory), the
// call is not made and counts as not answered in time: the caller's answer for a call that did
// not answer is the one answer for both.
namespace sorvi::platform {

// A call started by startBounded: its answer once it came, while the caller still waits for it.
template <typename Answer>
class BoundedAnswer {
public:
    explicit BoundedAnswer(std::future<Answer> future) : m_future(std::move(future)) {}

    // The answer if it comes by `deadline`; nothing when it did not, or when the call never
    // started. Once only.
    [[nodiscard]] std::optional<Answer> by(std::chrono::steady_clock::time_point deadline) {
        if (!m_future.valid() || m_future.wait_until(deadline) != std::future_status::ready) return std::nullopt;
        return m_future.get();
    }

private:
    std::future<Answer> m_future;
};

// Starts `work` on a detached helper thread; several started together share one deadline when
// each is asked `by` it. Thread-safe.
template <typename Work>
[[nodiscard]] BoundedAnswer<std::invoke_result_t<Work&>> startBounded(Work work) {
    using Answer = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> future = promise->get_future();
    try {
        std::thread([promise, work = std::move(work)]() mutable { promise->set_value(work()); }).detach();
    } catch (const std::system_error&) {
        return BoundedAnswer<Answer>(std::future<Answer>{});
    }
    return BoundedAnswer<Answer>(std::move(future));
}

// Runs `work` on a helper thread and waits for its answer at most `deadline`: nothing when the
// deadline passed first or no helper thread could start. Thread-safe.
template <typename Work>
[[nodiscard]] std::optional<std::invoke_result_t<Work&>> callWithin(std::chrono::milliseconds deadline, Work work) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    return startBounded(std::move(work)).by(until);
}

}  // namespace sorvi::platform
