/*
 * Carries a job's events from its producer to one consumer and turns the job's final event into an
 * exit code. Producer and consumer share a queue and two end flags under one mutex: finishing lets
 * queued events drain, while abandoning discards them and runs the registered callback. The job
 * handle abandons its stream when destroyed.
 */
#include "engine/EngineEvent.h"

#include <utility>

namespace sorvi::engine {

bool isTerminal(const EngineEventKind& kind) noexcept {
    return std::holds_alternative<event::Completed>(kind) || std::holds_alternative<event::Failed>(kind) ||
           std::holds_alternative<event::Cancelled>(kind);
}

SorviExitCode exitCodeForOutcome(const SorviCommand& command, const EngineEventKind& terminal) noexcept {
    if (const auto* failed = std::get_if<event::Failed>(&terminal)) return exitCodeFor(failed->error);
    if (std::holds_alternative<event::Cancelled>(terminal)) return SorviExitCode::Cancelled;
    const auto* completed = std::get_if<event::Completed>(&terminal);
    if (!completed) return SorviExitCode::InternalError;
    // Only partial completions go on to the command checks: a partial scan gives IncompleteScan, a
    // partial apply PartialExecution.
    if (!completed->completion.isPartial) return SorviExitCode::Success;
    if (std::holds_alternative<CleanupApplyRequest>(command)) return SorviExitCode::PartialExecution;
    if (std::holds_alternative<ScanRequest>(command)) return SorviExitCode::IncompleteScan;
    return SorviExitCode::Success;
}

void EngineEventStream::push(EngineEvent event) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_finished || m_abandoned) return;
        m_queue.push_back(std::move(event));
    }
    m_ready.notify_all();
}

void EngineEventStream::finish() {
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        // A consumer that leaves after the end must not trigger the callback, and clearing it also
        // releases whatever it captured.
        m_onAbandon = nullptr;
    }
    m_ready.notify_all();
}

void EngineEventStream::setOnAbandon(std::function<void()> callback) {
    const std::lock_guard lock(m_mutex);
    m_onAbandon = std::move(callback);
}

std::optional<EngineEvent> EngineEventStream::next() {
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [this] { return !m_queue.empty() || m_finished || m_abandoned; });
    // An empty queue here means the stream has ended; queued events are still handed out after
    // finish().
    if (m_queue.empty()) return std::nullopt;
    EngineEvent event = std::move(m_queue.front());
    m_queue.pop_front();
    return event;
}

std::optional<EngineEvent> EngineEventStream::next(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // False means the timeout passed with nothing queued and the stream still open.
    if (!m_ready.wait_for(lock, timeout, [this] { return !m_queue.empty() || m_finished || m_abandoned; })) {
        return std::nullopt;
    }
    if (m_queue.empty()) return std::nullopt;
    EngineEvent event = std::move(m_queue.front());
    m_queue.pop_front();
    return event;
}

void EngineEventStream::abandon() {
    std::function<void()> callback;
    {
        const std::lock_guard lock(m_mutex);
        if (m_abandoned) return;
        m_abandoned = true;
        m_queue.clear();
        // Taken out under the lock but called after its release, so the callback can use this
        // stream without deadlocking on the non-recursive mutex.
        callback = std::exchange(m_onAbandon, nullptr);
    }
    m_ready.notify_all();
    if (callback) callback();
}

bool EngineEventStream::isFinished() const {
    const std::lock_guard lock(m_mutex);
    return m_finished;
}

SorviJob::SorviJob(JobID id, RequestID requestID, std::shared_ptr<EngineEventStream> events)
    : m_id(id), m_requestID(std::move(requestID)), m_events(std::move(events)) {}

SorviJob::~SorviJob() {
    // A moved-from handle holds a null pointer and must not abandon the stream its successor now
    // owns.
    if (m_events) m_events->abandon();
}

}  // namespace sorvi::engine
