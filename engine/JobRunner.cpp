// The job runner: what one engine job does between `accepted` and its terminal event.

#include <string_view>
#include <type_traits>

#include "core/cleanup/CleanupPlanPolicy.h"
#include "engine/EngineCore.h"
#include "platform/TextFields.h"

namespace sorvi::engine {

namespace {

SorviError internalRunnerError(std::string message) {
    return SorviError(SorviErrorCode::InternalError, std::move(message), false, std::nullopt);
}

// The one standard form of a scan's folder, used for the authorization test and for the scan
// itself, so that the folder checked is the folder scanned. A path that is only white space is
// left as it is: the authorization test refuses it.
ScanRequest standardizedScanRequest(const ScanRequest& request) {
    const auto path = request.kind.path();
    if (!path) return request;
    const std::string_view trimmed = platform::trimmedAscii(*path);
    if (trimmed.empty()) return request;
    std::string standardized = cleanup::standardizedPlanPath(trimmed);
    return {request.kind.withPath(standardized.empty() ? std::string(trimmed) : std::move(standardized)),
            request.backend};
}

bool isCancelled(const std::stop_token& stop, const CancellationPointer& token) {
    return stop.stop_requested() || (token && token->isCancelled());
}

}  // namespace

SorviError mapPlanError(const cleanup::CleanupPlanError& error) {
    using Kind = cleanup::CleanupPlanError::Kind;
    const auto make = [&error](SorviErrorCode code, bool retryable) {
        return SorviError(code, error.errorDescription(), retryable, std::nullopt);
    };
    switch (error.kind()) {
    case Kind::OutsideAllowedScope:
    case Kind::SymbolicLink:
    case Kind::ProtectedPath:
    case Kind::OnProtectionList:
    case Kind::Empty:
    case Kind::UnsupportedSchema:
    case Kind::InvalidDestination:
    case Kind::ProtectionListUnreadable:
    case Kind::Encoding: return make(SorviErrorCode::InvalidRequest, false);
    case Kind::MissingIdentity:
    case Kind::Unreadable:
    case Kind::Storage: return make(SorviErrorCode::FileSystem, true);
    case Kind::IdentityConflict:
    case Kind::Rejected:
    case Kind::Tampered: return make(SorviErrorCode::IdentityConflict, false);
    case Kind::Expired: return make(SorviErrorCode::PlanExpired, false);
    case Kind::AlreadyApplying: return make(SorviErrorCode::Busy, true);
    case Kind::ApprovalRequired:
    case Kind::InvalidApproval: return make(SorviErrorCode::AuthorizationRequired, true);
    }
    return make(SorviErrorCode::InternalError, false);
}

namespace {

class JobRun {
public:
    JobRun(SorviEngine::Core& core, const JobID& jobID, CancellationPointer token, const std::stop_token& stop,
           bool onCallersThread)
        : m_core(core), m_jobID(jobID), m_token(std::move(token)), m_stop(stop), m_lingers(core.workLingersOf(jobID)),
          m_onCallersThread(onCallersThread) {}

    void run(const SorviCommand& command) {
        if (isCancelled(m_stop, m_token)) {
            emit(event::Cancelled{});
            return;
        }
        SorviCommand effective = command;
        if (auto* scan = std::get_if<ScanRequest>(&effective)) {
            *scan = standardizedScanRequest(*scan);
            const EngineAuthorizationDecision decision = m_core.dependencies.authorize(*scan);
            if (!decision.allowed()) {
                const AuthorizationRequirement requirement = *decision.required;
                emit(event::AuthorizationRequired{requirement});
                emit(event::Failed{SorviError(SorviErrorCode::AuthorizationRequired, requirement.message, true,
                                              std::nullopt)});
                return;
            }
        }
        const ScannerBackend backend = resolvedBackend(effective);
        emit(event::Started{backend});
        if (const auto failure = perform(effective, backend)) emit(mapFailure(effective, *failure));
        awaitCancelledWork();
    }

private:
    void emit(EngineEventKind kind) { m_core.emit(m_jobID, std::move(kind)); }

    ScannerBackend resolvedBackend(const SorviCommand& command) const {
        const auto* scan = std::get_if<ScanRequest>(&command);
        if (!scan || scan->kind.kind() != ScanKind::Case::Analysis) return ScannerBackend::Swift;
        if (scan->backend != ScannerBackend::Automatic) return scan->backend;
        return m_core.dependencies.workerAvailable() ? ScannerBackend::NativeWorker : ScannerBackend::Swift;
    }

    // Runs the command after `started`; nothing when it emitted its own `completed`.
    std::optional<EngineFailure> perform(const SorviCommand& command, ScannerBackend backend) {
        return std::visit(
            [&](const auto& request) -> std::optional<EngineFailure> {
                using Request = std::decay_t<decltype(request)>;
                if constexpr (std::is_same_v<Request, ScanRequest>) {
                    return performScan(request, backend);
                } else if constexpr (std::is_same_v<Request, CleanupPrepareRequest>) {
                    auto plan = m_core.dependencies.cleanupPrepare(request);
                    if (!plan.ok()) return plan.error();
                    emit(event::PlanPrepared{std::move(plan.value())});
                    emit(event::Completed{{false}});
                    return std::nullopt;
                } else if constexpr (std::is_same_v<Request, CleanupShowCommand>) {
                    auto record = m_core.dependencies.cleanupShow(request.planID);
                    if (!record.ok()) return record.error();
                    emit(event::Items{EngineResult(std::move(record.value()))});
                    emit(event::Completed{{false}});
                    return std::nullopt;
                } else if constexpr (std::is_same_v<Request, CleanupApplyRequest>) {
                    auto receipt = m_core.dependencies.cleanupApply(request);
                    if (!receipt.ok()) return receipt.error();
                    for (const auto& item : receipt.value().itemReceipts) emit(event::ItemApplied{item});
                    const bool partial = receipt.value().failedCount() > 0 || receipt.value().skippedCount() > 0;
                    emit(event::Items{EngineResult(std::move(receipt.value()))});
                    emit(event::Completed{{partial}});
                    return std::nullopt;
                } else if constexpr (std::is_same_v<Request, CapabilitiesCommand>) {
                    emit(event::Items{EngineResult(m_core.capabilities())});
                    emit(event::Completed{{false}});
                    return std::nullopt;
                } else {
                    static_assert(std::is_same_v<Request, VersionCommand>);
                    emit(event::Items{EngineResult(m_core.dependencies.version())});
                    emit(event::Completed{{false}});
                    return std::nullopt;
                }
            },
            command);
    }

    std::optional<EngineFailure> performScan(const ScanRequest& request, ScannerBackend backend) {
        switch (request.kind.kind()) {
        case ScanKind::Case::Analysis:
            // `started` names the backend the engine expects to use; the operation still gets
            // `automatic` when that was asked, so a worker that cannot be launched falls back to
            // the in-process analysis instead of failing the job.
            return forwardSignals(m_core.dependencies.analysis(
                *request.kind.path(), request.backend == ScannerBackend::Automatic ? request.backend : backend,
                m_token));
        case ScanKind::Case::SystemStatus: {
            auto output = m_core.dependencies.status(backend, m_token);
            if (!output.ok()) return output.error();
            // The sample is dropped when the job was cancelled while it ran.
            if (isCancelled(m_stop, m_token)) return EngineFailure(CancellationError{});
            for (const auto& warning : output.value().warnings) emit(event::Warning{warning});
            emit(event::Items{std::move(output.value().result)});
            emit(event::Completed{{output.value().isPartial}});
            return std::nullopt;
        }
        default:
            if (m_core.dependencies.appScanHere) return runAppScanHere(request.kind);
            return forwardSignals(m_core.dependencies.appScan(request.kind, m_token));
        }
    }

    // Drains a streaming operation to its end, turning its signals into events. Returns nothing
    // only after a `completed` signal was forwarded.
    std::optional<EngineFailure> forwardSignals(const SignalStreamPointer& stream) {
        if (!stream) return EngineFailure(internalRunnerError("The scan backend did not start."));
        m_operation = stream;
        bool sawCompletion = false;
        for (;;) {
            auto next = stream->next(m_stop);
            if (std::holds_alternative<EngineSignalStream::Interrupted>(next)) return interrupted();
            if (auto* end = std::get_if<EngineSignalStream::End>(&next)) return endOf(*end, sawCompletion);
            if (m_stop.stop_requested()) return interrupted();
            forwardSignal(std::get<EngineOperationSignal>(next), sawCompletion);
        }
    }

    // Runs an application scan on this thread, forwarding each signal as it is yielded. A stop
    // cannot interrupt the operation here: the job ends when the operation, told by the token,
    // returns.
    std::optional<EngineFailure> runAppScanHere(const ScanKind& kind) {
        bool sawCompletion = false;
        auto stream = std::make_shared<EngineSignalStream>([this, &sawCompletion](EngineOperationSignal signal) {
            if (!m_stop.stop_requested()) forwardSignal(signal, sawCompletion);
        });
        m_core.dependencies.appScanHere(kind, m_token, stream);
        if (!stream->isFinished()) {
            return EngineFailure(SorviError(SorviErrorCode::ProtocolViolation,
                                            "Scan backend returned without ending its stream.", true, std::nullopt));
        }
        if (m_stop.stop_requested()) return EngineFailure(CancellationError{});
        auto next = stream->next(m_stop);
        return endOf(std::get<EngineSignalStream::End>(next), sawCompletion);
    }

    void forwardSignal(EngineOperationSignal& signal, bool& sawCompletion) {
        const bool tokenCancelled = m_token->isCancelled();
        if (auto* items = std::get_if<signal::Items>(&signal)) {
            // Results found before the cancel still reach the consumer.
            emit(event::Items{std::move(items->result)});
        } else if (tokenCancelled) {
            return;
        } else if (auto* progress = std::get_if<signal::Progress>(&signal)) {
            emit(event::Progress{progress->progress});
        } else if (auto* warning = std::get_if<signal::Warning>(&signal)) {
            emit(event::Warning{std::move(warning->warning)});
        } else if (auto* completed = std::get_if<signal::Completed>(&signal)) {
            emit(event::Completed{completed->completion});
            sawCompletion = true;
        }
    }

    std::optional<EngineFailure> endOf(const EngineSignalStream::End& end, bool sawCompletion) const {
        if (end.failure) return end.failure;
        if (sawCompletion) return std::nullopt;
        if (isCancelled(m_stop, m_token)) return EngineFailure(CancellationError{});
        return EngineFailure(
            SorviError(SorviErrorCode::ProtocolViolation, "Scan backend ended without completion.", true, std::nullopt));
    }

    // The job is cancelled before its operation ended: it keeps its slot (the flag is read when
    // a new job asks for one) until awaitCancelledWork has seen the operation end. A job run on
    // its caller's thread returns at once instead, and the engine holds the slot for the
    // operation until it ends.
    EngineFailure interrupted() {
        if (m_operation && !m_operation->isFinished()) {
            if (m_onCallersThread) {
                m_core.holdSlotUntilEnded(m_operation);
            } else if (m_lingers) {
                m_lingers->store(true);
            }
        }
        return EngineFailure(CancellationError{});
    }

    // After the terminal event: waits for the end of an operation that was still running when
    // the job was cancelled (engine shutdown stops the wait), then frees the job's slot.
    void awaitCancelledWork() {
        if (!m_lingers || !m_lingers->load() || !m_operation) return;
        const std::stop_token shutdown = m_core.shutdownToken();
        for (;;) {
            const auto next = m_operation->next(shutdown);
            if (!std::holds_alternative<EngineOperationSignal>(next)) break;
        }
        m_lingers->store(false);
    }

    EngineEventKind mapFailure(const SorviCommand& command, const EngineFailure& failure) const {
        if (std::holds_alternative<CancellationError>(failure)) return event::Cancelled{};
        if (std::holds_alternative<ScanRequest>(command) && m_token->isCancelled()) return event::Cancelled{};
        if (const auto* error = std::get_if<SorviError>(&failure)) return event::Failed{*error};
        if (const auto* planError = std::get_if<cleanup::CleanupPlanError>(&failure)) {
            return event::Failed{mapPlanError(*planError)};
        }
        return event::Failed{SorviError(SorviErrorCode::InternalError, "The operation could not be completed.", true,
                                        std::nullopt)};
    }

    SorviEngine::Core& m_core;
    JobID m_jobID;
    CancellationPointer m_token;
    const std::stop_token& m_stop;
    std::shared_ptr<std::atomic<bool>> m_lingers;
    bool m_onCallersThread;
    SignalStreamPointer m_operation;  // the streaming operation this job forwards, once started
};

}  // namespace

void SorviEngine::Core::runJob(const SorviCommand& command, const JobID& jobID, const std::stop_token& stop,
                               bool onCallersThread) {
    CancellationPointer token = cancellationOf(jobID);
    if (!token) return;
    JobRun(*this, jobID, std::move(token), stop, onCallersThread).run(command);
}

}  // namespace sorvi::engine
