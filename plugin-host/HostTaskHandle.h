#pragma once

#include <any>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "plugin-kit/PluginTasks.h"
#include "plugin-kit/ProgressThrottle.h"

namespace sorvi::pluginhost {

// What a task body sends to the main thread.
struct HostTaskEvent {
    struct Progress {
        std::int64_t done = 0;
        std::int64_t total = 0;
    };
    std::variant<std::any, Progress, pluginkit::LocalizedText> payload;  // item, progress, detail (unresolved)
};

// The event stream of one run: unbounded, so a sender never waits and nothing is lost while it
// is open; after close() everything sent is dropped. `wake` runs (on the sender's thread,
// outside the lock) when the first event after a take() arrives, so the reader is woken once
// per batch. Thread-safe.
class HostTaskEventStream {
public:
    explicit HostTaskEventStream(std::function<void()> wake) : m_wake(std::move(wake)) {}

    void send(HostTaskEvent event);
    void close();
    // Everything sent so far, in order.
    [[nodiscard]] std::deque<HostTaskEvent> take();

private:
    std::mutex m_mutex;
    std::deque<HostTaskEvent> m_events;
    bool m_open = true;
    bool m_wakePending = false;
    std::function<void()> m_wake;
};

// The host's task handle. Its lock guards the cancellation flag, the cancel handlers, the
// progress throttle and the reported problem, and is never held while a handler runs or an
// event is sent, so a handler may call the handle again. Safe from any thread.
class HostTaskHandle final : public pluginkit::TaskControl, public std::enable_shared_from_this<HostTaskHandle> {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kProgressInterval = std::chrono::milliseconds(100);

    using Now = std::function<Clock::time_point()>;

    // `now`: the clock of the progress throttle; none: the steady clock.
    explicit HostTaskHandle(std::shared_ptr<HostTaskEventStream> events, Now now = nullptr);

    bool isCancelled() override;
    void progress(std::int64_t done, std::int64_t total) override;
    void detail(pluginkit::LocalizedText text) override;
    // Runs the handler once at cancellation, on the cancelling thread; at once on the calling
    // thread when the task is already cancelled.
    void onCancel(std::function<void()> handler) override;
    void reportProblem(pluginkit::LocalizedText problem) override;
    void emitAny(std::any item) override;

    // Sets the flag and runs every registered handler once, in registration order.
    void cancel();
    [[nodiscard]] std::optional<pluginkit::LocalizedText> reportedProblem();

private:
    std::mutex m_mutex;
    std::shared_ptr<HostTaskEventStream> m_events;
    Now m_now;
    bool m_cancelled = false;
    std::vector<std::function<void()>> m_cancelHandlers;
    pluginkit::ProgressThrottle m_throttle{kProgressInterval};
    std::optional<pluginkit::LocalizedText> m_reportedProblem;
};

}  // namespace sorvi::pluginhost
