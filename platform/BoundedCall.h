#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// The one way of giving a call a bound, and of running bounded work off a thread that must keep
// answering: for a call that a file system which stopped answering (a network share whose server
// went away, a FUSE daemon that hangs) can block for minutes or for ever. The call runs on a
// helper thread; the caller waits for its answer until a deadline (and, when it asks, a stop) and
// goes on without it after.
//
// The helpers are one pool for the whole process: a helper that answered is kept for the next
// call, so ten thousand calls in a row start a few threads, not ten thousand; a call whose work
// is stuck keeps its helper and the next call gets another (an idle one, or a new one). A helper
// idle for kBoundedHelperIdle ends, so the pool keeps no threads for ever. Given up on, a call's
// helper owns `work` and its answer, finishes it on its own whenever it returns, and leaves
// nothing dangling: `work` must therefore own everything it uses (copies, shared pointers), and
// touch no object with static storage that exit destroys (the pool itself is never destroyed). A
// helper blocked in such a call never holds up the end of the process: exit ends every thread
// with it. A child forked from the process starts with no helper.
//
// When no helper thread can start (the process or the user ran out of threads or memory), the
// call is not made and counts as not answered in time: the caller's answer for a call that did
// not answer is the one answer for both.
namespace sorvi::platform {

// How long a helper waits for the next call before it ends.
inline constexpr std::chrono::seconds kBoundedHelperIdle{20};

// What a wait for a bounded call came to.
enum class BoundedWait {
    Answered,     // the call answered in time
    NotAnswered,  // the deadline passed first, or the call never started
    Stopped,      // the caller asked to stop first
};

namespace bounded_call_detail {
// Hands `job` to an idle helper of the pool or to a new one; false, with `job` not run, when no
// thread could start.
[[nodiscard]] bool runOnHelper(std::function<void()> job);
}  // namespace bounded_call_detail

// A call started by startBounded: its answer once it came, while the caller still waits for it.
template <typename Answer>
class BoundedAnswer {
public:
    explicit BoundedAnswer(std::future<Answer> future) : m_future(std::move(future)) {}

    // Whether the call was made: false when no helper thread could start (or its answer was
    // already taken).
    [[nodiscard]] bool started() const { return m_future.valid(); }

    // The answer if it comes by `deadline`; nothing when it did not, or when the call never
    // started. Once only.
    [[nodiscard]] std::optional<Answer> by(std::chrono::steady_clock::time_point deadline) {
        if (!m_future.valid() || m_future.wait_until(deadline) != std::future_status::ready) return std::nullopt;
        return m_future.get();
    }

    // Waits for the answer until `deadline`, asking `stopRequested` every `slice` while the call
    // has not answered (never for a call that answers at once). Answered leaves the answer to be
    // taken with by() at once.
    [[nodiscard]] BoundedWait by(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& stopRequested,
                                 std::chrono::steady_clock::duration slice) {
        if (!m_future.valid()) return BoundedWait::NotAnswered;
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            const auto until = deadline - now < slice ? deadline : now + slice;
            if (m_future.wait_until(until) == std::future_status::ready) return BoundedWait::Answered;
            if (stopRequested && stopRequested()) return BoundedWait::Stopped;
            if (std::chrono::steady_clock::now() >= deadline) return BoundedWait::NotAnswered;
        }
    }

private:
    std::future<Answer> m_future;
};

// Starts `work` on a helper of the pool; several started together share one deadline when each
// is asked `by` it. Thread-safe.
template <typename Work>
[[nodiscard]] BoundedAnswer<std::invoke_result_t<Work&>> startBounded(Work work) {
    using Answer = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> future = promise->get_future();
    auto job = [promise, work = std::make_shared<Work>(std::move(work))] {
        try {
            promise->set_value((*work)());
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    };
    if (!bounded_call_detail::runOnHelper(std::move(job))) return BoundedAnswer<Answer>(std::future<Answer>{});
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
