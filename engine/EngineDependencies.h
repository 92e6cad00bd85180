#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "core/cleanup/CleanupPlan.h"
#include "core/cleanup/CleanupPlanError.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "engine/EngineCommand.h"
#include "engine/EngineEvent.h"
#include "engine/EngineResult.h"
#include "engine/SorviError.h"
#include "platform/Result.h"

namespace sorvi::engine {

// The failure of a job that was cancelled: carries nothing and is told apart from every
// SorviError. Operations end a cancelled scan with it; the job runner reports it as cancelled.
struct CancellationError {
    friend bool operator==(const CancellationError&, const CancellationError&) = default;
};

// A failure of a kind the engine does not know; reported as internal_error.
struct UnknownFailure {
    std::string description;
    friend bool operator==(const UnknownFailure&, const UnknownFailure&) = default;
};

// Everything an operation can fail with.
using EngineFailure = std::variant<SorviError, CancellationError, cleanup::CleanupPlanError, UnknownFailure>;

// The value of an operation, or its failure.
template <typename T>
using OperationResult = platform::Result<T, EngineFailure>;

// What a streaming operation yields.
namespace signal {
struct Progress {
    scan::ScanProgress progress;
};
struct Items {
    EngineResult result;
};
struct Warning {
    EngineWarning warning;
};
struct Completed {
    EngineCompletion completion;
};
}  // namespace signal
using EngineOperationSignal = std::variant<signal::Progress, signal::Items, signal::Warning, signal::Completed>;

// The signals of one streaming operation: any number of progress, items and warning signals,
// at most one completed, then the end, normal or with a failure. Unbounded: the producer never
// waits. Producer and consumer may be on any threads; nothing is yielded after the end.
//
// A stream made with a listener queues nothing: each signal goes to the listener on the
// producer's thread as it is yielded (an operation run on its consumer's own thread), and only
// the end is kept for `next`.
class EngineSignalStream {
public:
    using Listener = std::function<void(EngineOperationSignal)>;

    EngineSignalStream() = default;
    explicit EngineSignalStream(Listener listener) : m_listener(std::move(listener)) {}

    struct End {
        std::optional<EngineFailure> failure;  // none: the stream ended normally
    };
    // The wait was interrupted by the stop token before anything arrived.
    struct Interrupted {};
    using Next = std::variant<EngineOperationSignal, End, Interrupted>;

    void yield(EngineOperationSignal signal);
    void finish();
    void finish(EngineFailure failure);

    // Blocks until the next signal or the end; returns Interrupted as soon as `stop` is requested.
    [[nodiscard]] Next next(std::stop_token stop);
    // True once the producer ended the stream.
    [[nodiscard]] bool isFinished() const;

private:
    Listener m_listener;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_ready;
    std::deque<EngineOperationSignal> m_queue;
    std::optional<End> m_end;
};

using SignalStreamPointer = std::shared_ptr<EngineSignalStream>;
using CancellationPointer = std::shared_ptr<scan::ScanCancellationToken>;

// What a single-shot operation returns.
struct EngineOperationOutput {
    EngineResult result;
    std::vector<EngineWarning> warnings;
    bool isPartial = false;
};

// The answer of the authorization check: allowed, or the requirement that is missing.
struct EngineAuthorizationDecision {
    std::optional<AuthorizationRequirement> required;  // none: allowed
    [[nodiscard]] bool allowed() const noexcept { return !required.has_value(); }
};

// Every outside operation the engine performs, each replaceable (tests inject their own). A
// plain value; copies share the operations. Every operation may be called from any thread at
// any time. The streaming operations return at once and do their work behind the stream; only
// the token stops that work early.
struct SorviEngineDependencies {
    std::function<EngineAuthorizationDecision(const ScanRequest&)> authorize;
    std::function<OperationResult<EngineOperationOutput>(ScannerBackend, const CancellationPointer&)> status;
    std::function<SignalStreamPointer(const std::string& path, ScannerBackend, const CancellationPointer&)> analysis;
    std::function<SignalStreamPointer(const ScanKind&, const CancellationPointer&)> appScan;
    // The blocking form of `appScan`, preferred when set: runs the scan on the calling thread (the
    // job's own) and ends the given stream before it returns, so a job needs no second thread.
    std::function<void(const ScanKind&, const CancellationPointer&, const SignalStreamPointer&)> appScanHere;
    std::function<OperationResult<cleanup::CleanupPlan>(const CleanupPrepareRequest&)> cleanupPrepare;
    std::function<OperationResult<cleanup::CleanupPlanRecord>(const cleanup::CleanupPlanID&)> cleanupShow;
    std::function<OperationResult<cleanup::CleanupPlanExecutionReceipt>(const CleanupApplyRequest&)> cleanupApply;
    std::function<EngineTime()> now;
    std::function<JobID()> makeJobID;
    // Whether the scanning worker can be found (how `automatic` resolves for an analysis).
    std::function<bool()> workerAvailable;
    // The version of the program hosting the engine.
    std::function<SorviVersionInfo()> version;
};

// The engine error for a cleanup-plan failure: its code and retry flag by the plan error's case,
// its message the plan error's own description, no item identifier.
[[nodiscard]] SorviError mapPlanError(const cleanup::CleanupPlanError& error);

}  // namespace sorvi::engine
