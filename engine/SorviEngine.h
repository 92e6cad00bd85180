#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/EngineCommand.h"
#include "engine/EngineDependencies.h"
#include "engine/EngineEvent.h"

namespace sorvi::engine {

// How many jobs may run at once and how long a cancel waits before it stops a job's thread.
class SorviEngineConfiguration {
public:
    // Grace values above this (about 31 years) are taken as this, so that an infinite or huge
    // grace still gives a deadline the clock can represent.
    static constexpr double kMaximumCancelGraceSeconds = 1'000'000'000.0;

    // A count below 1 becomes 1; a grace that is negative or not a number becomes 0; an infinite
    // or larger grace becomes kMaximumCancelGraceSeconds.
    SorviEngineConfiguration(std::int64_t maxConcurrentJobs, double cancelGrace);

    [[nodiscard]] std::int64_t maxConcurrentJobs() const noexcept { return m_maxConcurrentJobs; }
    [[nodiscard]] double cancelGrace() const noexcept { return m_cancelGrace; }

private:
    std::int64_t m_maxConcurrentJobs;
    double m_cancelGrace;
};

// Runs scan and cleanup commands as numbered, cancellable jobs. Each accepted job gets one
// thread (its std::jthread's stop token is the job's cancellation after the grace), one
// cancellation token (set at once by cancel) and one unbounded event stream whose first event
// is `accepted` and whose last is exactly one of completed, failed or cancelled.
//
// Thread-safety: every member may be called from any thread. One lock guards the job table; it
// is held only to admit, number and deliver events and to cancel, never while an operation of
// the dependency record runs (cleanup work included). A timer thread cancels jobs whose grace
// has run out. Destroying the engine cancels every running job and waits for their threads.
class SorviEngine {
public:
    // Bound to the live dependency record of this process.
    explicit SorviEngine(SorviEngineConfiguration configuration);
    SorviEngine(SorviEngineConfiguration configuration, SorviEngineDependencies dependencies);
    ~SorviEngine();
    SorviEngine(const SorviEngine&) = delete;
    SorviEngine& operator=(const SorviEngine&) = delete;

    [[nodiscard]] const SorviEngineConfiguration& configuration() const noexcept;

    // Schema "1.0", the fourteen command names, the three backends, the job limit and true.
    [[nodiscard]] SorviCapabilities capabilities() const;

    // Admits the command as a new job, or refuses it with `busy` (retryable) when the table
    // already holds the configured number of jobs; a refused start makes no job identifier and
    // sends no event. The failure is always a SorviError.
    [[nodiscard]] OperationResult<SorviJob> start(SorviCommand command, RequestID requestID);

    // The blocking form of start, for a caller already off the main thread: admits the command
    // as start does (the same busy refusal, job identifier and events; cancel works from any
    // thread), then runs the job on the calling thread and returns after its terminal event.
    // Each event goes to `onEvent` on the calling thread as it is made, `accepted` first, never
    // under the engine's lock (the handler may call cancel). An application scan runs on this
    // thread too, so its cancel ends the job when the scan, told by the token, returns; a
    // streaming operation that outlives the grace is left to end on its own, holding its slot.
    [[nodiscard]] OperationResult<JobID> run(SorviCommand command, RequestID requestID,
                                             std::function<void(EngineEvent)> onEvent);

    // Sets the job's token now and stops its thread after the grace. No effect for a job that
    // is unknown or has ended. Sends no event: the job reports `cancelled` itself.
    void cancel(const JobID& jobID);

    // Jobs accepted and not yet ended.
    [[nodiscard]] std::size_t activeJobCount() const;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

}  // namespace sorvi::engine
