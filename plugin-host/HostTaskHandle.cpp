/*
 * Passes a task body's reports to a reader on another thread and a cancellation back to the body.
 * The handle turns progress, detail and items into events on the stream, which queues them until
 * take() empties it. Cancellation and the reported problem stay in the handle under its own lock.
 */
#include "plugin-host/HostTaskHandle.h"

namespace sorvi::pluginhost {

void HostTaskEventStream::send(HostTaskEvent event) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_open) return;
        m_events.push_back(std::move(event));
        // Of three sends before a take(), only the first wakes the reader.
        wake = !m_wakePending;
        m_wakePending = true;
    }
    if (wake && m_wake) m_wake();
}

void HostTaskEventStream::close() {
    std::lock_guard lock(m_mutex);
    // Events already queued stay, so a take() after close() still returns them.
    m_open = false;
}

std::deque<HostTaskEvent> HostTaskEventStream::take() {
    std::lock_guard lock(m_mutex);
    // Cleared under the lock that empties the queue, so an event arriving just afterwards wakes
    // the reader again.
    m_wakePending = false;
    return std::exchange(m_events, {});
}

HostTaskHandle::HostTaskHandle(std::shared_ptr<HostTaskEventStream> events, Now now)
    : m_events(std::move(events)), m_now(std::move(now)) {}

bool HostTaskHandle::isCancelled() {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void HostTaskHandle::progress(std::int64_t done, std::int64_t total) {
    const auto now = m_now ? m_now() : Clock::now();
    // The throttle has its own lock; it never drops the first or a completing report.
    if (!m_throttle.admit(done, total, now)) return;
    m_events->send({HostTaskEvent::Progress{done, total}});
}

void HostTaskHandle::detail(pluginkit::LocalizedText text) { m_events->send({std::move(text)}); }

void HostTaskHandle::onCancel(std::function<void()> handler) {
    bool already = false;
    {
        // Checking the flag and storing the handler under one lock means cancel() either finds the
        // handler or has already set the flag.
        std::lock_guard lock(m_mutex);
        if (m_cancelled) {
            already = true;
        } else {
            m_cancelHandlers.push_back(std::move(handler));
        }
    }
    if (already && handler) handler();
}

void HostTaskHandle::reportProblem(pluginkit::LocalizedText problem) {
    std::lock_guard lock(m_mutex);
    m_reportedProblem = std::move(problem);
}

void HostTaskHandle::emitAny(std::any item) { m_events->send({std::move(item)}); }

void HostTaskHandle::cancel() {
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        // The swap empties the list, so a second cancel() runs no handler twice.
        handlers.swap(m_cancelHandlers);
    }
    for (auto& handler : handlers)
        if (handler) handler();
}

std::optional<pluginkit::LocalizedText> HostTaskHandle::reportedProblem() {
    std::lock_guard lock(m_mutex);
    return m_reportedProblem;
}

}  // namespace sorvi::pluginhost
