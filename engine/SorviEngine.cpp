/*
 * Runs engine commands as jobs, either on a thread of their own with events going to a stream
 * (`start`) or on the caller's thread with events handed to a callback (`run`). Both first take a
 * slot through `admitLocked`; from then on the job's events pass through `emitLocked`, which
 * numbers them and, on the terminal one, drops the job from the table. Cancelling has two stages:
 * the job's cancellation is signalled at once, and the timer thread requests a stop after the
 * grace period. `m_lock` guards the job table, the ended threads and the lingering operations,
 * while `m_timerLock` guards the deadlines; the two are not held together.
 */
#include "engine/SorviEngine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/EngineCore.h"
#include "engine/LiveEngineDependencies.h"

namespace sorvi::engine {

namespace {

const std::vector<std::string>& engineCommandNames() {
    static const std::vector<std::string> names{
        "capabilities",   "version",         "scan.status",   "scan.analysis",   "scan.smart",
        "scan.category",  "scan.duplicates", "scan.projects", "scan.installers", "scan.uninstall",
        "scan.icloud",    "cleanup.prepare", "cleanup.show",  "cleanup.apply"};
    return names;
}

}  // namespace

// Brings odd values into range instead of refusing them: a limit of 0 or -3 becomes 1, and a grace
// of NaN or -2 becomes 0. NaN needs its own test because every comparison with it is false.
// Infinity ends at kMaximumCancelGraceSeconds, which matters because `cancel` converts the grace
// to clock ticks.
SorviEngineConfiguration::SorviEngineConfiguration(std::int64_t maxConcurrentJobs, double cancelGrace)
    : m_maxConcurrentJobs(maxConcurrentJobs < 1 ? 1 : maxConcurrentJobs),
      m_cancelGrace(std::isnan(cancelGrace) || cancelGrace < 0 ? 0.0
                                                               : std::min(cancelGrace, kMaximumCancelGraceSeconds)) {}

SorviEngine::SorviEngine(SorviEngineConfiguration configuration)
    : SorviEngine(configuration, liveEngineDependencies()) {}

SorviEngine::SorviEngine(SorviEngineConfiguration configuration, SorviEngineDependencies dependencies)
    : m_core(std::make_shared<Core>(configuration, std::move(dependencies))) {}

// Job threads and the timer use a raw pointer to the Core, so they have to be joined before it can
// go.
SorviEngine::~SorviEngine() { m_core->shutdown(); }

const SorviEngineConfiguration& SorviEngine::configuration() const noexcept { return m_core->configuration; }
SorviCapabilities SorviEngine::capabilities() const { return m_core->capabilities(); }
OperationResult<SorviJob> SorviEngine::start(SorviCommand command, RequestID requestID) {
    return m_core->start(std::move(command), std::move(requestID));
}
OperationResult<JobID> SorviEngine::run(SorviCommand command, RequestID requestID,
                                        std::function<void(EngineEvent)> onEvent) {
    // This copy keeps the Core alive until the call returns. Shutdown waits for the job to leave
    // the table, not for this call, and the terminal event reaches the callback after the job has
    // left.
    const std::shared_ptr<Core> core = m_core;
    return core->run(std::move(command), std::move(requestID), std::move(onEvent));
}
void SorviEngine::cancel(const JobID& jobID) { m_core->cancel(jobID); }
std::size_t SorviEngine::activeJobCount() const { return m_core->activeJobCount(); }

SorviEngine::Core::Core(SorviEngineConfiguration configurationValue, SorviEngineDependencies dependenciesValue)
    : configuration(configurationValue), dependencies(std::move(dependenciesValue)) {
    // Started in the body, when the lock, queue and condition variable that the loop uses are
    // already constructed.
    m_timer = std::jthread([this](std::stop_token stop) { timerLoop(stop); });
}

SorviCapabilities SorviEngine::Core::capabilities() const {
    return SorviCapabilities({"1.0"}, engineCommandNames(),
                             std::vector<ScannerBackend>(allScannerBackends.begin(), allScannerBackends.end()),
                             configuration.maxConcurrentJobs(), true);
}

// Call with `m_lock` held. Takes only threads whose runner has set its done flag, so joining them
// is brief; a job that has sent its terminal event but is still unwinding stays in `m_ended`.
std::vector<SorviEngine::Core::EndedThread> SorviEngine::Core::takeReturnedLocked() {
    std::vector<EndedThread> returned;
    for (auto it = m_ended.begin(); it != m_ended.end();) {
        if (it->done->load()) {
            returned.push_back(std::move(*it));
            it = m_ended.erase(it);
        } else {
            ++it;
        }
    }
    return returned;
}

// Call with `m_lock` held, so that the count and the insertion are one step and two callers cannot
// both take the last slot.
OperationResult<std::pair<JobID, std::shared_ptr<SorviEngine::Core::JobState>>> SorviEngine::Core::admitLocked(
    const RequestID& requestID) {
    // A cancelled job whose work still runs holds its slot until that work has ended.
    std::erase_if(m_lingering, [](const SignalStreamPointer& operation) { return operation->isFinished(); });
    const auto lingering = std::count_if(m_ended.begin(), m_ended.end(),
                                         [](const EndedThread& entry) { return entry.workLingers->load(); }) +
                           static_cast<std::ptrdiff_t>(m_lingering.size());
    // With a limit of 2, one job in the table and one ended thread whose work lingers give 1 + 1
    // >= 2, so the request is refused as busy.
    if (static_cast<std::int64_t>(m_jobs.size() + static_cast<std::size_t>(lingering)) >=
        configuration.maxConcurrentJobs()) {
        return EngineFailure(SorviError(SorviErrorCode::Busy, "The maximum number of concurrent jobs is already running.",
                                        true, std::nullopt));
    }
    const JobID jobID = dependencies.makeJobID();
    auto state = std::make_shared<JobState>();
    state->requestID = requestID;
    // The job's state owns the stream and the Core's table owns the state, so a strong pointer in
    // the callback would form a cycle.
    std::weak_ptr<Core> weakCore = weak_from_this();
    state->stream->setOnAbandon([weakCore, jobID] {
        if (auto core = weakCore.lock()) core->cancel(jobID);
    });
    m_jobs.emplace(jobID, state);
    return std::pair{jobID, std::move(state)};
}

OperationResult<SorviJob> SorviEngine::Core::start(SorviCommand command, RequestID requestID) {
    std::vector<EndedThread> ended;
    std::optional<OperationResult<SorviJob>> outcome;
    {
        const std::lock_guard lock(m_lock);
        // Threads whose runner has returned are joined below, off the lock.
        ended = takeReturnedLocked();
        auto admitted = admitLocked(requestID);
        if (!admitted.ok()) {
            outcome.emplace(admitted.error());
        } else {
            auto [jobID, state] = std::move(admitted.value());
            // Under the lock the new thread cannot emit before its handle is stored.
            // A job started here has no sink: the event goes to its stream, nothing is left to deliver.
            (void)emitLocked(jobID, event::Accepted{});
            // The flag is shared because the job's state may be gone from the table before the
            // runner returns and sets it.
            auto done = state->threadDone;
            state->thread = std::jthread([this, command = std::move(command), id = jobID, done](std::stop_token stop) {
                runJob(command, id, stop, false);
                done->store(true);
            });
            // The timer and `shutdown` request the stop through `state->stop`, so it must refer to
            // the new thread's own stop state.
            state->stop = state->thread.get_stop_source();
            outcome.emplace(SorviJob(jobID, requestID, state->stream));
        }
    }
    joinEndedThreads(ended);
    return std::move(*outcome);
}

OperationResult<JobID> SorviEngine::Core::run(SorviCommand command, RequestID requestID,
                                              std::function<void(EngineEvent)> onEvent) {
    std::vector<EndedThread> ended;
    std::optional<std::pair<JobID, std::shared_ptr<JobState>>> admitted;
    std::optional<EngineFailure> refusal;
    {
        const std::lock_guard lock(m_lock);
        ended = takeReturnedLocked();
        auto admission = admitLocked(requestID);
        if (admission.ok()) {
            admitted = std::move(admission.value());
            // Stored before the first event, since `emitLocked` sends events to the stream when a
            // job has no sink.
            admitted->second->sink = std::make_shared<const std::function<void(EngineEvent)>>(std::move(onEvent));
        } else {
            refusal = admission.error();
        }
    }
    joinEndedThreads(ended);
    if (refusal) return *refusal;
    const auto& [jobID, state] = *admitted;
    emit(jobID, event::Accepted{});
    // No thread is made for this job, so the stop source already in its state is the one that
    // cancelling reaches.
    const std::stop_token stop = state->stop.get_token();
    runJob(command, jobID, stop, true);
    return jobID;
}

// Does nothing for an unknown or ended job. A repeated call adds a second deadline, which does no
// harm: the earlier one still applies, and a deadline for a job that has left the table is
// ignored.
void SorviEngine::Core::cancel(const JobID& jobID) {
    {
        const std::lock_guard lock(m_lock);
        const auto found = m_jobs.find(jobID);
        if (found == m_jobs.end() || found->second->isTerminal) return;
        found->second->cancellation->cancel();
    }
    const auto grace = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(configuration.cancelGrace()));
    {
        const std::lock_guard lock(m_timerLock);
        m_deadlines.push({std::chrono::steady_clock::now() + grace, jobID});
    }
    m_timerWake.notify_all();
}

// Lingering work is not counted here, so this can be 0 while `admitLocked` still refuses a job as
// busy.
std::size_t SorviEngine::Core::activeJobCount() const {
    const std::lock_guard lock(m_lock);
    return m_jobs.size();
}

// The sink is called after `m_lock` is released, so a callback may call back into the engine, for
// example to cancel its own job, without deadlock.
void SorviEngine::Core::emit(const JobID& jobID, EngineEventKind kind) {
    std::optional<SinkDelivery> delivery;
    {
        const std::lock_guard lock(m_lock);
        delivery = emitLocked(jobID, std::move(kind));
    }
    // A job with a sink emits only from its caller's thread, so its events keep their order.
    if (delivery) (*delivery->sink)(std::move(delivery->event));
}

// Call with `m_lock` held. Events for a job that has ended or was never admitted are dropped, so
// nothing follows a terminal event. For a job with a sink the caller must deliver the returned
// event itself.
std::optional<SorviEngine::Core::SinkDelivery> SorviEngine::Core::emitLocked(const JobID& jobID, EngineEventKind kind) {
    const auto found = m_jobs.find(jobID);
    if (found == m_jobs.end() || found->second->isTerminal) return std::nullopt;
    JobState& state = *found->second;
    // Read before `kind` is moved into the event below.
    const bool terminal = isTerminal(kind);
    EngineEvent event{state.requestID, jobID, state.sequence, dependencies.now(), std::move(kind)};
    ++state.sequence;
    std::optional<SinkDelivery> delivery;
    if (state.sink) {
        delivery = SinkDelivery{state.sink, std::move(event)};
    } else {
        state.stream->push(std::move(event));
    }
    if (!terminal) return delivery;
    state.isTerminal = true;
    state.stream->finish();
    // The terminal event can come from the job's own thread, which cannot join itself, so the
    // handle is parked for a later `start`, `run` or `shutdown` to join.
    if (state.thread.joinable()) m_ended.push_back({std::move(state.thread), state.threadDone, state.workLingers});
    // `state` may dangle after this line; the delivery holds its own share of the sink.
    m_jobs.erase(found);
    return delivery;
}

// Makes `admitLocked` count the operation against the limit until it reports itself finished, even
// after its job has left the table.
void SorviEngine::Core::holdSlotUntilEnded(SignalStreamPointer operation) {
    const std::lock_guard lock(m_lock);
    m_lingering.push_back(std::move(operation));
}

// Null once the job has ended. The returned pointer is shared, so a caller can keep using it after
// the job is gone.
CancellationPointer SorviEngine::Core::cancellationOf(const JobID& jobID) const {
    const std::lock_guard lock(m_lock);
    const auto found = m_jobs.find(jobID);
    return found == m_jobs.end() ? nullptr : found->second->cancellation;
}

std::shared_ptr<std::atomic<bool>> SorviEngine::Core::workLingersOf(const JobID& jobID) const {
    const std::lock_guard lock(m_lock);
    const auto found = m_jobs.find(jobID);
    return found == m_jobs.end() ? nullptr : found->second->workLingers;
}

void SorviEngine::Core::timerLoop(const std::stop_token& stop) {
    std::unique_lock lock(m_timerLock);
    while (!stop.stop_requested()) {
        if (m_deadlines.empty()) {
            m_timerWake.wait(lock, stop, [this] { return !m_deadlines.empty(); });
            continue;
        }
        // A copy, because the wait below releases the lock and lets `cancel` change the queue, and
        // the pop removes the entry.
        const GraceDeadline next = m_deadlines.top();
        if (std::chrono::steady_clock::now() < next.at) {
            // Wakes early only for a stop or a sooner deadline: when waiting for second 10, a new
            // entry for second 7 ends the wait and the loop starts over with that one.
            m_timerWake.wait_until(lock, stop, next.at, [this, &next] {
                return !m_deadlines.empty() && m_deadlines.top().at < next.at;
            });
            continue;
        }
        m_deadlines.pop();
        // Released before `m_lock` is taken, so the two locks never nest and `cancel` can queue
        // deadlines meanwhile.
        lock.unlock();
        {
            const std::lock_guard tableLock(m_lock);
            const auto found = m_jobs.find(next.jobID);
            if (found != m_jobs.end()) found->second->stop.request_stop();
        }
        lock.lock();
    }
}

// Call without `m_lock`: a runner that is still finishing may need that lock, and joining it under
// the lock would deadlock.
void SorviEngine::Core::joinEndedThreads(std::vector<EndedThread>& threads) {
    for (auto& ended : threads) {
        if (ended.thread.joinable()) ended.thread.join();
    }
    threads.clear();
}

// Skips the grace period by signalling cancellation and stop together, then returns only when the
// job table is empty and the parked threads are joined. Unlike `start` and `run`, it also waits
// for runners that have not yet returned.
void SorviEngine::Core::shutdown() {
    m_shutdown.request_stop();
    std::vector<EndedThread> threads;
    {
        const std::lock_guard lock(m_lock);
        for (auto& [id, state] : m_jobs) {
            state->cancellation->cancel();
            state->stop.request_stop();
        }
    }
    m_timer.request_stop();
    if (m_timer.joinable()) m_timer.join();
    // Each runner, now stopped, reports `cancelled` and hands its thread to the ended list.
    for (;;) {
        {
            const std::lock_guard lock(m_lock);
            for (auto& ended : m_ended) threads.push_back(std::move(ended));
            m_ended.clear();
            if (m_jobs.empty() && threads.empty()) break;
            // Repeated on each pass so that a job admitted after the first sweep is stopped too.
            for (auto& [id, state] : m_jobs) state->stop.request_stop();
        }
        // Jobs remain but none has handed over a thread yet, so the loop polls again after a short
        // sleep. A job started by `run` never hands one over; it just leaves the table.
        if (threads.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        joinEndedThreads(threads);
    }
}

}  // namespace sorvi::engine
