#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "core/cleanup/CleanupPlan.h"
#include "core/scan-model/ScanProgress.h"
#include "engine/EngineCommand.h"
#include "engine/EngineResult.h"
#include "engine/SorviError.h"

namespace sorvi::engine {

// The engine's clock: the system clock, to the nanosecond it reports.
using EngineTime = std::chrono::system_clock::time_point;

// A problem a job reports and survives.
struct EngineWarning {
    std::string code;  // lower snake case
    std::string message;
    friend bool operator==(const EngineWarning&, const EngineWarning&) = default;
};

// Access a job needs before it can run.
struct AuthorizationRequirement {
    std::string code;
    std::string message;
    std::optional<std::string> recoverySuggestion;  // absent never equals an empty text
    friend bool operator==(const AuthorizationRequirement&, const AuthorizationRequirement&) = default;
};

struct EngineCompletion {
    bool isPartial = false;
    friend bool operator==(const EngineCompletion&, const EngineCompletion&) = default;
};

// The kinds of engine events, each with its payload.
namespace event {
struct Started {
    ScannerBackend backend;
    friend bool operator==(const Started&, const Started&) = default;
};
struct Progress {
    scan::ScanProgress progress;
    friend bool operator==(const Progress&, const Progress&) = default;
};
struct Items {
    EngineResult result;
    friend bool operator==(const Items&, const Items&) = default;
};
struct Warning {
    EngineWarning warning;
    friend bool operator==(const Warning&, const Warning&) = default;
};
struct AuthorizationRequired {
    AuthorizationRequirement requirement;
    friend bool operator==(const AuthorizationRequired&, const AuthorizationRequired&) = default;
};
struct PlanPrepared {
    cleanup::CleanupPlan plan;
    friend bool operator==(const PlanPrepared&, const PlanPrepared&) = default;
};
struct ItemApplied {
    cleanup::CleanupPlanItemReceipt receipt;
    friend bool operator==(const ItemApplied&, const ItemApplied&) = default;
};
struct Completed {
    EngineCompletion completion;
    friend bool operator==(const Completed&, const Completed&) = default;
};
struct Failed {
    SorviError error;
    friend bool operator==(const Failed&, const Failed&) = default;
};
struct Accepted {
    friend bool operator==(const Accepted&, const Accepted&) = default;
};
struct Cancelled {
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
};
}  // namespace event

using EngineEventKind = std::variant<event::Started, event::Progress, event::Items, event::Warning,
                                     event::AuthorizationRequired, event::PlanPrepared, event::ItemApplied,
                                     event::Completed, event::Failed, event::Accepted, event::Cancelled>;

// Completed, failed and cancelled end a job.
[[nodiscard]] bool isTerminal(const EngineEventKind& kind) noexcept;

// One numbered, time-stamped report about one job.
struct EngineEvent {
    RequestID requestID;
    JobID jobID;
    std::uint64_t sequence = 0;
    EngineTime timestamp;
    EngineEventKind kind;
    friend bool operator==(const EngineEvent&, const EngineEvent&) = default;
};

// The exit status that tells the truth about a job that ended with `terminal`: a failure maps
// through its error code, a cancelled job to Cancelled, a cleanup apply that completed with a
// failed or skipped item to PartialExecution, a scan that completed partially to IncompleteScan,
// and only a whole completion to Success. A kind that is not terminal gives InternalError.
[[nodiscard]] SorviExitCode exitCodeForOutcome(const SorviCommand& command, const EngineEventKind& terminal) noexcept;

// The events of one job, in emission order. Unbounded: the producer never waits and nothing is
// lost while the consumer reads. Ends after the terminal event. One consumer. Thread-safe.
class EngineEventStream {
public:
    EngineEventStream() = default;
    EngineEventStream(const EngineEventStream&) = delete;
    EngineEventStream& operator=(const EngineEventStream&) = delete;

    // Producer side. Events after finish() are dropped.
    void push(EngineEvent event);
    void finish();
    // Called once, off every lock, when the consumer abandons the stream before its end.
    void setOnAbandon(std::function<void()> callback);

    // Consumer side: blocks until the next event; nothing once the stream has ended and is drained.
    [[nodiscard]] std::optional<EngineEvent> next();
    // Gives up after `timeout` (nothing then, while the stream may still be open).
    [[nodiscard]] std::optional<EngineEvent> next(std::chrono::milliseconds timeout);
    // The consumer stops reading: queued events are dropped and the job is cancelled.
    void abandon();
    [[nodiscard]] bool isFinished() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<EngineEvent> m_queue;
    bool m_finished = false;
    bool m_abandoned = false;
    std::function<void()> m_onAbandon;
};

// The caller's handle of one job: its identifier, the request identifier and its events. Move
// only; dropping the handle before the stream's end abandons the stream, which cancels the job.
class SorviJob {
public:
    SorviJob(JobID id, RequestID requestID, std::shared_ptr<EngineEventStream> events);
    SorviJob(SorviJob&&) noexcept = default;
    SorviJob& operator=(SorviJob&&) noexcept = default;
    SorviJob(const SorviJob&) = delete;
    SorviJob& operator=(const SorviJob&) = delete;
    ~SorviJob();

    [[nodiscard]] const JobID& id() const noexcept { return m_id; }
    [[nodiscard]] const RequestID& requestID() const noexcept { return m_requestID; }
    [[nodiscard]] EngineEventStream& events() { return *m_events; }

private:
    JobID m_id;
    RequestID m_requestID;
    std::shared_ptr<EngineEventStream> m_events;
};

}  // namespace sorvi::engine
