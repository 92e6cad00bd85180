#pragma once

// The engine's private state, shared by the job table and the job runner. Not for other modules.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <stop_token>
#include <thread>
#include <vector>

#include "engine/SorviEngine.h"

namespace sorvi::engine {

struct SorviEngine::Core : std::enable_shared_from_this<SorviEngine::Core> {
    struct JobState {
        RequestID requestID{std::string()};
        std::shared_ptr<EngineEventStream> stream = std::make_shared<EngineEventStream>();
        std::uint64_t sequence = 0;
        bool isTerminal = false;
        CancellationPointer cancellation = std::make_shared<scan::ScanCancellationToken>();
        std::jthread thread;
        std::stop_source stop;  // the thread's own stop source
        std::shared_ptr<std::atomic<bool>> threadDone = std::make_shared<std::atomic<bool>>(false);
        // True while the job has ended (cancelled) but the work it started still runs: the job
        // keeps its slot until that work has ended.
        std::shared_ptr<std::atomic<bool>> workLingers = std::make_shared<std::atomic<bool>>(false);
        // Set for a job run on its caller's thread (`run`): its events go here, in order, on
        // that thread and outside the table's lock, instead of to the stream.
        std::shared_ptr<const std::function<void(EngineEvent)>> sink;
    };
    // A job thread whose job has ended; joined once it has returned, never by itself.
    struct EndedThread {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
        std::shared_ptr<std::atomic<bool>> workLingers;
    };
    struct GraceDeadline {
        std::chrono::steady_clock::time_point at;
        JobID jobID;
        friend bool operator>(const GraceDeadline& a, const GraceDeadline& b) { return a.at > b.at; }
    };

    Core(SorviEngineConfiguration configuration, SorviEngineDependencies dependencies);

    // Cancels every job, stops the timer and joins every thread. Called by the owner only.
    void shutdown();

    OperationResult<SorviJob> start(SorviCommand command, RequestID requestID);
    OperationResult<JobID> run(SorviCommand command, RequestID requestID, std::function<void(EngineEvent)> onEvent);
    void cancel(const JobID& jobID);
    std::size_t activeJobCount() const;
    SorviCapabilities capabilities() const;

    // Numbers, stamps and delivers one event; a terminal event ends the stream and removes the
    // job. Dropped for a job that is unknown or already terminal.
    void emit(const JobID& jobID, EngineEventKind kind);
    // The job's token, or nothing when the job has left the table.
    CancellationPointer cancellationOf(const JobID& jobID) const;
    // The job's lingering-work flag (see JobState), or nothing when the job has left the table.
    std::shared_ptr<std::atomic<bool>> workLingersOf(const JobID& jobID) const;
    // Stopped when the engine shuts down: a runner waiting for its cancelled work to end stops
    // waiting then.
    std::stop_token shutdownToken() const { return m_shutdown.get_token(); }

    // An operation that a job run on its caller's thread left running when it was cancelled:
    // it holds a job slot until it ends.
    void holdSlotUntilEnded(SignalStreamPointer operation);

    // The job runner (JobRunner.cpp): the body of each job's thread, or of `run` on the caller's.
    void runJob(const SorviCommand& command, const JobID& jobID, const std::stop_token& stop, bool onCallersThread);

    const SorviEngineConfiguration configuration;
    const SorviEngineDependencies dependencies;

private:
    // An event for a job's sink, handed over once the lock is released.
    struct SinkDelivery {
        std::shared_ptr<const std::function<void(EngineEvent)>> sink;
        EngineEvent event;
    };
    // Admits a new job (with m_lock held), or the busy refusal.
    OperationResult<std::pair<JobID, std::shared_ptr<JobState>>> admitLocked(const RequestID& requestID);
    std::optional<SinkDelivery> emitLocked(const JobID& jobID, EngineEventKind kind);  // with m_lock held
    // Takes the threads whose runner has returned out of the ended list (with m_lock held).
    std::vector<EndedThread> takeReturnedLocked();
    void timerLoop(const std::stop_token& stop);
    void joinEndedThreads(std::vector<EndedThread>& threads);

    mutable std::mutex m_lock;  // the job table and the ended threads
    std::map<JobID, std::shared_ptr<JobState>> m_jobs;
    std::vector<EndedThread> m_ended;
    std::vector<SignalStreamPointer> m_lingering;  // see holdSlotUntilEnded

    std::mutex m_timerLock;
    std::condition_variable_any m_timerWake;
    std::priority_queue<GraceDeadline, std::vector<GraceDeadline>, std::greater<>> m_deadlines;
    std::jthread m_timer;
    std::stop_source m_shutdown;
};

}  // namespace sorvi::engine
