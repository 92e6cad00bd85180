/*
 * Carries an operation's signals from its producer to one job, either through a locked queue that
 * next() drains or straight to a listener inside yield(). The first finish() closes the stream;
 * later signals and ends are dropped.
 */
#include "engine/EngineDependencies.h"

#include <utility>

namespace sorvi::engine {

void EngineSignalStream::yield(EngineOperationSignal signal) {
    if (m_listener) {
        // The listener runs without the mutex held, so it may use the stream itself.
        if (!isFinished()) m_listener(std::move(signal));
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        if (m_end) return;
        m_queue.push_back(std::move(signal));
    }
    m_ready.notify_all();
}

void EngineSignalStream::finish() {
    {
        const std::lock_guard lock(m_mutex);
        if (m_end) return;
        m_end = End{};
    }
    m_ready.notify_all();
}

void EngineSignalStream::finish(EngineFailure failure) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_end) return;
        m_end = End{std::move(failure)};
    }
    m_ready.notify_all();
}

EngineSignalStream::Next EngineSignalStream::next(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    const bool ready = m_ready.wait(lock, stop, [this] { return !m_queue.empty() || m_end.has_value(); });
    if (!ready) return Interrupted{};
    // Queued signals go out before the end, so a finish() right after a yield() loses nothing.
    if (!m_queue.empty()) {
        EngineOperationSignal signal = std::move(m_queue.front());
        m_queue.pop_front();
        return signal;
    }
    return *m_end;
}

bool EngineSignalStream::isFinished() const {
    const std::lock_guard lock(m_mutex);
    return m_end.has_value();
}

}  // namespace sorvi::engine
