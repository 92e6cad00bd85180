/*
 * Connects the engine to the real machine: status samples, folder analysis, application scans, and
 * cleanup plans that are prepared, stored, shown and applied. The operations are closures over one
 * shared context, so copies of the record use the same environment and status sampler. Cleanup
 * calls answer directly and meet through the plan store: prepare writes a plan, and show and apply
 * load it by its identifier. Analysis answers through a stream fed by a thread of its own, while
 * application scans run on the caller's thread.
 */
#include "engine/LiveEngineDependencies.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "core/app-previews/DuplicateDeletionGuard.h"
#include "core/app-previews/DuplicateDetector.h"
#include "core/app-previews/DuplicateScanScope.h"
#include "core/cleanup/AllowedRootIndex.h"
#include "core/cleanup/CleanupApprovalBroker.h"
#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/cleanup/CleanupPlanFactory.h"
#include "core/cleanup/CleanupPlanPolicy.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/CleanupProtectionListCheck.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/scan-model/VolumeCapacity.h"
#include "core/system-status/LocalSystemStatus.h"
#include "core/worker-client/AnalysisListedIdentities.h"
#include "core/worker-client/LocalAnalysis.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "core/worker-client/NativeWorkerJob.h"
#include "engine/AppScanRunner.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/Trash.h"
#include "platform/TreeWalker.h"

#ifndef SORVI_ENGINE_VERSION
#define SORVI_ENGINE_VERSION "0"
#endif

namespace sorvi::engine {

namespace {

// Lifetime of the approval that liveApply issues and hands to the executor within the same call.
constexpr double kApprovalValiditySeconds = 300;
// Smallest file the live view takes in, 1 MiB; the limit itself is included.
constexpr std::int64_t kLiveViewMinimumFileBytes = 1'048'576;

// The result is a view into the caller's text and must not outlive it. The cast matters:
// std::isspace is undefined for negative values, which a plain char can hold for non-ASCII bytes.
std::string_view liveTrimmed(std::string_view path) {
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!path.empty() && isSpace(path.front())) path.remove_prefix(1);
    while (!path.empty() && isSpace(path.back())) path.remove_suffix(1);
    return path;
}

// The `true` marks the error as retryable, as a file-system problem may be gone at the next
// attempt.
SorviError fileSystemError(std::string message) {
    return SorviError(SorviErrorCode::FileSystem, std::move(message), true, std::nullopt);
}

struct ScopeMapping {
    scan::ScanItemSource source;
    scan::DeletionRationale rationale;
};

// Gives the source and rationale that livePrepare puts on the items of a plan. The switch has no
// default, so the compiler can point out a scope added without a case; a value outside the
// enumeration gets the unknown source.
ScopeMapping scopeMapping(cleanup::CleanupPlanScope scope) {
    using cleanup::CleanupPlanScope;
    using scan::DeletionRationale;
    switch (scope) {
    case CleanupPlanScope::SmartClean: return {scan::ScanItemSource::smartCleanup(), DeletionRationale::RegenerableData};
    case CleanupPlanScope::CategoryClean: return {scan::ScanItemSource::categoryCleanup(), DeletionRationale::UserSelected};
    case CleanupPlanScope::Analysis: return {scan::ScanItemSource::storageAnalysis(), DeletionRationale::UserSelected};
    case CleanupPlanScope::Duplicates: return {scan::ScanItemSource::duplicateCleanup(), DeletionRationale::DuplicateContent};
    case CleanupPlanScope::Projects: return {scan::ScanItemSource::projectCleanup(), DeletionRationale::RegenerableData};
    case CleanupPlanScope::Installers: return {scan::ScanItemSource::installerCleanup(), DeletionRationale::InstallerArtifact};
    case CleanupPlanScope::Uninstall: return {scan::ScanItemSource::uninstall(), DeletionRationale::ApplicationLeftover};
    case CleanupPlanScope::ICloud: return {scan::ScanItemSource::iCloudCleanup(), DeletionRationale::CloudUserSelected};
    case CleanupPlanScope::CodingAgents: return {scan::ScanItemSource::codingAgentCleanup(), DeletionRationale::UserSelected};
    }
    return {scan::ScanItemSource::unknown(), DeletionRationale::UserSelected};
}

// A duplicates plan goes through the duplicate deletion guard first: the allowed root is scanned
// for copies afresh, and every path must be a copy whose group keeps another verified copy that
// is not the same file. The first refused path names the reason.
std::optional<cleanup::CleanupPlanError> duplicateGuardRefusal(const std::vector<std::string>& paths,
                                                               const std::vector<std::string>& roots) {
    const auto report = apppreviews::DuplicateDetector::scan(apppreviews::DuplicateScanScope::make(roots), roots,
                                                             nullptr, {});
    const auto partition = apppreviews::DuplicateDeletionGuard::partition(paths, report.groups);
    // One skipped path refuses the whole plan; the rest are not prepared without it.
    if (partition.skipped.empty()) return std::nullopt;
    const auto& refused = partition.skipped.front();
    return cleanup::CleanupPlanError::rejected("Not removed as a duplicate (" + refused.reason.value_or("refused") +
                                               "): " + refused.path);
}

// Not retryable, since the same text would fail the shape test again.
SorviError invalidPlanIDError() {
    return SorviError(SorviErrorCode::InvalidRequest, "The cleanup plan identifier is not valid.", false, std::nullopt);
}

// The shared state of the live record: the environment (or why there is none) and the status
// sampler, which keeps its own history between samples and is used by one caller at a time.
struct LiveContext {
    // Absent when the user's folders or Trash could not be determined; environmentProblem then
    // holds the description that the cleanup operations return.
    std::optional<LiveEngineEnvironment> environment;
    std::string environmentProblem;
    // Held for a whole sample, the creation of the sampler included.
    std::mutex statusLock;
    std::unique_ptr<status::LocalSystemStatus> status;

    // Works without an environment too, so a folder can still be analysed when cleanup is
    // unavailable.
    workerclient::AnalysisIndexStore indexStore() const {
        if (environment && environment->indexStore) return *environment->indexStore;
        return workerclient::AnalysisIndexStore::live();
    }
};

// Callers on different threads queue at the lock and sample one after another. The sampler is made
// at the first request and kept, because a new one would start without history.
OperationResult<EngineOperationOutput> liveStatus(LiveContext& context) {
    const std::lock_guard lock(context.statusLock);
    if (!context.status) {
        context.status = status::LocalSystemStatus::forThisMachine(context.environment ? context.environment->home : "/");
    }
    // The processes are read first and the report is built from those same rows, so the two halves
    // of the result describe one moment. The rows are moved out only after snapshot() has used
    // them.
    auto processes = context.status->processSnapshot().rows;
    auto report = context.status->snapshot(processes);
    return EngineOperationOutput{EngineResult(AppStatusResult{std::move(report), std::move(processes)}), {}, false};
}

// Turns the requested paths into a stored plan. The order is protection list, standard paths,
// duplicate guard, inspection, plan, storage; a failure at any step returns before the plan is
// inserted, so a refused request leaves no plan behind.
OperationResult<cleanup::CleanupPlan> livePrepare(const LiveContext& context, const CleanupPrepareRequest& request) {
    if (!context.environment) return fileSystemError(context.environmentProblem);
    const LiveEngineEnvironment& environment = *context.environment;
    const ScopeMapping mapping = scopeMapping(request.scope);
    const cleanup::CleanupProtectionListCheck protection =
        environment.layout ? cleanup::CleanupProtectionListCheck::current(environment.home, *environment.layout)
                           : cleanup::CleanupProtectionListCheck::current(environment.home);
    // Without a readable list there is no telling which paths are protected, so the request is
    // refused rather than treated as having no protected paths.
    if (protection.isUnreadable()) return cleanup::CleanupPlanError::protectionListUnreadable();
    // One standard form of the allowed root, used for every check and recorded in the plan.
    const std::string root = cleanup::standardizedPlanPath(request.allowedRoot);
    // An empty standard form means the root cannot be used. The error carries the text as the
    // caller gave it, which is what the caller can recognise.
    if (root.empty()) return cleanup::CleanupPlanError::outsideAllowedScope(request.allowedRoot);
    const std::vector<std::string> roots{root};
    // Built once here, since the protection check below asks it about each path.
    const cleanup::AllowedRootIndex rootIndex(roots);
    std::vector<std::string> paths;
    paths.reserve(request.paths.size());
    for (const auto& path : request.paths) {
        std::string standardized = cleanup::standardizedPlanPath(path);
        if (standardized.empty()) return cleanup::CleanupPlanError::outsideAllowedScope(path);
        // What lies at the path decides whether the list's entries inside it count: a file
        // holds none. An object that cannot be read is asked about as one that may.
        const auto status = platform::lstatPath(standardized);
        // lstat does not follow links, so a symbolic link to a folder counts as holding no
        // entries: it is the link that would be removed, not what the folder contains. A failed
        // lstat falls to MayHoldEntries.
        const auto object = status && !status->isDirectory() ? cleanup::RemovedObject::HoldsNoEntries
                                                              : cleanup::RemovedObject::MayHoldEntries;
        if (protection.blocksRemoval(standardized, request.scope, rootIndex, object)) {
            return cleanup::CleanupPlanError::onProtectionList(path);
        }
        paths.push_back(std::move(standardized));
    }
    // Runs after standardization because the guard compares these paths with those of a scan made
    // under the same standard root.
    if (request.scope == cleanup::CleanupPlanScope::Duplicates) {
        if (auto refusal = duplicateGuardRefusal(paths, roots)) return *refusal;
    }
    std::vector<scan::ScanItem> items;
    items.reserve(paths.size());
    for (const auto& path : paths) {
        // Records the object as it is now. All items get the Trash as their method and the review
        // risk, whatever the scan that listed them said; the scope decides just the source and
        // rationale.
        auto item = scan::ScanItemInspector::inspect(
            path, std::nullopt, mapping.source, std::nullopt,
            scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, mapping.rationale),
            scan::DeletionRisk::Review);
        // One object that cannot be read fails the whole request, with the system's text for its
        // error number, instead of giving a plan that is shorter than what was asked.
        if (!item) {
            return fileSystemError("Could not read " + item.error().path + ": " +
                                   std::strerror(item.error().errorNumber));
        }
        items.push_back(*item);
    }
    cleanup::CleanupPlanRequest planRequest;
    planRequest.items = std::move(items);
    planRequest.caller = request.caller;
    planRequest.sessionID = request.sessionID;
    planRequest.scope = request.scope;
    planRequest.allowedRoots = roots;
    planRequest.destination = cleanup::CleanupDestination::Trash;
    planRequest.expiresAfter = request.expiresAfter;
    planRequest.now = cleanup::PlanTime::now();
    // The request borrows the local check by pointer, so the check has to live until prepare() has
    // returned.
    planRequest.protection = &protection;
    auto plan = cleanup::CleanupPlanFactory::prepare(planRequest, cleanup::CleanupPlanPolicy(environment.home));
    if (!plan) return plan.error();
    // Stored before it is returned, so a plan the caller gets can be found again by show and
    // apply. If the insert fails, the caller gets the error and no plan.
    if (auto stored = cleanup::CleanupPlanStore(environment.planStoreRoot, environment.home).insert(*plan); !stored) return stored.error();
    return std::move(plan.value());
}

// The identifier's shape is tested before the environment and the store are touched, so malformed
// text never reaches the store's lookup.
OperationResult<cleanup::CleanupPlanRecord> liveShow(const LiveContext& context, const cleanup::CleanupPlanID& id) {
    if (!isWellFormedPlanID(id)) return invalidPlanIDError();
    if (!context.environment) return fileSystemError(context.environmentProblem);
    auto record = cleanup::CleanupPlanStore(context.environment->planStoreRoot, context.environment->home).load(id);
    if (!record) return record.error();
    return std::move(record.value());
}

// Applies a stored plan, taking its contents from the store and just the identifier from the
// request. A plan not yet applied gets a fresh approval here, which the executor checks against
// the same broker and store.
OperationResult<cleanup::CleanupPlanExecutionReceipt> liveApply(const LiveContext& context,
                                                                const CleanupApplyRequest& request) {
    if (!isWellFormedPlanID(request.planID)) return invalidPlanIDError();
    if (!context.environment) return fileSystemError(context.environmentProblem);
    const LiveEngineEnvironment& environment = *context.environment;
    if (!environment.trash) return fileSystemError("The Trash is not available.");
    const cleanup::CleanupPlanStore store(environment.planStoreRoot, environment.home);
    auto record = store.load(request.planID);
    if (!record) return record.error();
    // Tested before an approval is issued, so a plan with another destination gets neither an
    // approval nor a run.
    if (record->plan.destination != cleanup::CleanupDestination::Trash) {
        return SorviError(SorviErrorCode::AuthorizationRequired, "Sorvi's command-line tools only move items to Trash.",
                          false, std::nullopt);
    }
    const cleanup::CleanupApprovalBroker broker;
    // A plan applied before gets no new approval: the executor answers it with its stored
    // receipt, marked as a replay.
    std::optional<std::string> token;
    if (record->state != cleanup::CleanupPlanState::Applied) {
        // Issued for the record just loaded. The broker has to stay alive through apply(), which
        // is given the token and the broker together.
        auto issued = broker.issueApprovalForStoredPlan(record->plan, store, kApprovalValiditySeconds,
                                                        cleanup::PlanTime::now());
        if (!issued) return issued.error();
        token = std::move(issued.value());
    }
    const scan::LocalVolumeCapacitySampler sampler;
    const cleanup::PlatformTrashDestination trash(*environment.trash);
    // The list as prepare read it: through the run's layout.
    const cleanup::CleanupProtectionListCheck protection =
        environment.layout ? cleanup::CleanupProtectionListCheck::current(environment.home, *environment.layout)
                           : cleanup::CleanupProtectionListCheck::current(environment.home);
    // The services are plain pointers to the locals above; those must outlive the executor, so
    // keep the declarations in this order and in this scope.
    cleanup::CleanupPlanExecutorServices services;
    services.capacitySampler = &sampler;
    services.trash = &trash;
    services.protection = &protection;
    const cleanup::CleanupPlanExecutor executor(cleanup::CleanupPlanPolicy(environment.home), services);
    // The view points into `token`, which lives to the end of the function. With an applied plan
    // there is no token, and the executor answers from the stored receipt.
    auto applied = executor.apply(request.planID, token ? std::optional<std::string_view>(*token) : std::nullopt,
                                  store, &broker, cleanup::PlanTime::now());
    // An error here means the run as a whole was refused. Items that failed or were skipped are
    // counted in the receipt, from which the job marks its completion as partial.
    if (!applied) return applied.error();
    return std::move(applied->receipt);
}

// One worker-backed analysis run, from start to the end of its stream.
class WorkerAnalysisRun {
public:
    // An object serves one run: the session, report and index flag it gathers are not reset.
    WorkerAnalysisRun(SignalStreamPointer stream, workerclient::AnalysisIndexStore store)
        : m_stream(std::move(stream)), m_store(std::move(store)) {}

    // Feeds the stream from the worker's events; false when the worker could not be started
    // (then `startFailure` says why and nothing was yielded).
    bool run(const workerclient::NativeWorkerClient& client, const std::string& path, const CancellationPointer& token,
             std::optional<SorviError>& startFailure) {
        // Taken before the worker starts: the identities of the rows it lists are held to it.
        m_walkStart = m_store.resetLive(path);
        // Stays absent when no index session could be started or its rows could not be handed off.
        // The worker is then started without an index path and the analysis goes on without a
        // navigation index.
        std::optional<std::string> indexPath;
        if (auto session = m_store.begin(path, m_walkStart)) {
            m_session = std::move(session.value());
            if (auto handed = m_session->handOffRows()) {
                indexPath = handed.value();
            } else {
                m_session->cancel();
            }
        }
        // The sink captures its own copy of the store, so it holds no reference to this object.
        auto store = m_store;
        auto sink = [store](std::vector<workerclient::AnalysisIndexRecord> records) mutable {
            ingestLargeRecords(store, records);
        };
        auto start = client.startAnalysis(path, platform::makeUuid(), workerclient::cancellationProbe(token),
                                          indexPath, sink);
        if (!start) {
            // The session was begun before the worker, so a failed start has to cancel it.
            if (m_session) m_session->cancel();
            // Two ways to fail: the worker did not start, which keeps the worker's own message and
            // retryable flag, or the request was refused, which would be refused again and is not
            // retryable.
            if (start.failure) {
                startFailure = SorviError(SorviErrorCode::WorkerCrashed, start.failure->message,
                                          start.failure->retryable, std::nullopt);
            } else {
                startFailure = SorviError(SorviErrorCode::InvalidRequest,
                                          start.requestError ? start.requestError->describe() : "The request is invalid.",
                                          false, std::nullopt);
            }
            return false;
        }
        readEvents(*start.job, token);
        return true;
    }

    // Keeps the live view small: folders pass at any size, files from the minimum up. With a file
    // of 1,048,575 bytes, one of 1,048,576 and an empty folder, the last two are ingested. A batch
    // with nothing left is not sent to the store.
    static void ingestLargeRecords(workerclient::AnalysisIndexStore& store,
                                   const std::vector<workerclient::AnalysisIndexRecord>& records) {
        std::vector<workerclient::AnalysisIndexRecord> kept;
        for (const auto& record : records) {
            if (record.isDirectory || record.size >= kLiveViewMinimumFileBytes) kept.push_back(record);
        }
        if (!kept.empty()) store.ingest(kept);
    }

private:
    // Reads events until a failure, a cancel or the end of the worker's events, and finishes the
    // stream once on each of these ways out. A Completed event does not leave the loop; the stream
    // is finished after the last event.
    void readEvents(workerclient::NativeWorkerJob& job, const CancellationPointer& token) {
        namespace we = workerclient::worker_events;
        bool sawCompleted = false;
        while (auto next = job.events().next()) {
            if (auto* progress = std::get_if<we::Progress>(&*next)) {
                // Negative counts from the worker are raised to 0: -1 objects and 500 bytes are
                // shown as 0 and 500.
                const std::int64_t objects = std::max<std::int64_t>(progress->objectsScanned, 0);
                const std::int64_t bytes = std::max<std::int64_t>(progress->bytesScanned, 0);
                m_stream->yield(signal::Progress{scan::ScanProgress(objects, objects, bytes, bytes, false, false)});
            } else if (auto* index = std::get_if<we::AnalysisIndex>(&*next)) {
                ingestLargeRecords(m_store, index->records);
            } else if (std::holds_alternative<we::AnalysisIndexWritten>(*next)) {
                // Just noted here; complete() activates the index once the report has arrived as
                // well.
                m_indexWritten = true;
            } else if (auto* analysis = std::get_if<we::Analysis>(&*next)) {
                // Ends the live view with the final totals; a total the worker left out counts as
                // 0.
                m_store.completeLive(analysis->report.totalSize.value_or(0), analysis->report.totalFiles.value_or(0));
                // Must be set before withListedIdentities reads the report, as the identities of
                // the listed rows are held to this start.
                analysis->report.walkStartedAt = m_walkStart;
                m_stream->yield(signal::Items{EngineResult(AnalysisResult::from(workerclient::withListedIdentities(analysis->report)))});
                // Kept for complete(), which needs the report to finish the index session. The
                // copy includes the walk start set above.
                m_report = analysis->report;
            } else if (auto* warning = std::get_if<we::Warning>(&*next)) {
                m_stream->yield(signal::Warning{{warning->code, warning->message}});
            } else if (auto* completed = std::get_if<we::Completed>(&*next)) {
                complete(completed->partial);
                sawCompleted = true;
            } else if (auto* failed = std::get_if<we::Failed>(&*next)) {
                if (m_session) m_session->cancel();
                // A protocol error keeps its own code; any other failure code of the worker is
                // reported as a crash. Message and retryable flag pass through unchanged.
                const auto code = failed->failure.code == "worker_protocol_error" ? SorviErrorCode::ProtocolViolation
                                                                                 : SorviErrorCode::WorkerCrashed;
                m_stream->finish(SorviError(code, failed->failure.message, failed->failure.retryable, std::nullopt));
                return;
            } else if (std::holds_alternative<we::Cancelled>(*next)) {
                if (m_session) m_session->cancel();
                m_stream->finish(CancellationError{});
                return;
            }
        }
        // A cancelled run may end without a terminal event, so it is closed without a failure; the
        // job then finds no completion and a cancelled token, and reports the cancel. Without a
        // cancel, the missing event is a protocol violation.
        if (sawCompleted || token->isCancelled()) {
            m_stream->finish();
        } else {
            m_stream->finish(SorviError(SorviErrorCode::ProtocolViolation,
                                        "Native scanner worker ended without a terminal event.", true, std::nullopt));
        }
    }

    // Activates the index when the report, the written index and the session are all there;
    // otherwise the session is cancelled. Failing to activate it is only a warning, because the
    // report has already been delivered.
    void complete(bool partial) {
        if (m_report && m_indexWritten && m_session) {
            if (auto finished = m_session->finish(*m_report, partial, std::chrono::system_clock::now()); !finished) {
                m_stream->yield(signal::Warning{{"analysis_index_unavailable",
                                                 "The analysis completed, but its navigation index could not be "
                                                 "activated."}});
            }
        } else if (m_session) {
            m_session->cancel();
        }
        // Comes after the possible warning, so the warning reaches the consumer before the job's
        // completion.
        m_stream->yield(signal::Completed{{partial}});
    }

    SignalStreamPointer m_stream;
    workerclient::AnalysisIndexStore m_store;
    // Null when the store could not begin a session, so each use tests it first.
    std::unique_ptr<workerclient::AnalysisIndexSession> m_session;
    std::optional<workerclient::AnalysisReport> m_report;
    scan::WalkStart m_walkStart;
    bool m_indexWritten = false;
};

// The walk is not given the token, so a cancel during it takes effect when snapshot() returns: the
// second test then drops the report. An analysis that gets through yields its items and a
// completion that is not partial.
void analysisInProcess(const SignalStreamPointer& stream, const std::string& path, const CancellationPointer& token,
                       workerclient::AnalysisIndexStore store, const std::string& home) {
    if (token->isCancelled()) return stream->finish(CancellationError{});
    const auto report = workerclient::LocalAnalysis::snapshot(path, false, store, home);
    if (token->isCancelled()) return stream->finish(CancellationError{});
    stream->yield(signal::Items{EngineResult(AnalysisResult::from(workerclient::withListedIdentities(report)))});
    stream->yield(signal::Completed{{false}});
    stream->finish();
}

// Returns the stream at once and does the work on a detached thread. The thread captures its
// arguments by value and shares ownership of the stream and context, so it can outlast the caller;
// the stream's end is the sign that the work is over.
SignalStreamPointer liveAnalysis(const std::shared_ptr<LiveContext>& context, const std::string& path,
                                 ScannerBackend backend, const CancellationPointer& token) {
    auto stream = std::make_shared<EngineSignalStream>();
    std::thread([stream, context, path, backend, token] {
        auto store = context->indexStore();
        const std::string home = context->environment ? context->environment->home : std::string();
        // A stored analysis is shown first while the new one runs, so a job can deliver two
        // results, the later one being the fresh one.
        if (auto cached = store.snapshot(path)) {
            stream->yield(signal::Items{EngineResult(AnalysisResult::from(workerclient::withListedIdentities(*cached)))});
        }
        std::optional<workerclient::NativeWorkerClient> client;
        // The Swift backend never looks for a worker and goes straight to the in-process walk
        // below.
        if (backend != ScannerBackend::Swift) {
            client = workerclient::NativeWorkerClient::live(workerclient::currentEnvironment(), [](std::string_view) {});
        }
        if (!client) {
            // A caller that named the worker gets an error. With Automatic, the same absence leads
            // to the in-process walk.
            if (backend == ScannerBackend::NativeWorker) {
                return stream->finish(SorviError(SorviErrorCode::WorkerCrashed, "Native scanner worker is not installed.",
                                                 true, std::nullopt));
            }
            return analysisInProcess(stream, path, token, store, home);
        }
        std::optional<SorviError> startFailure;
        // True means run() has already finished the stream, even if the analysis failed, so
        // nothing may be added. False leaves the stream open for the error or the fallback below.
        if (WorkerAnalysisRun(stream, store).run(*client, path, token, startFailure)) return;
        if (backend == ScannerBackend::NativeWorker) return stream->finish(*startFailure);
        // A worker that is there but cannot be started: the in-process walk serves, and the
        // worker's own reason travels with the warning.
        stream->yield(signal::Warning{{"native_worker_unavailable",
                                       "Native scanner worker was unavailable; Swift fallback was used. " +
                                           startFailure->message()}});
        analysisInProcess(stream, path, token, store, home);
    }).detach();
    return stream;
}

std::shared_ptr<LiveContext> makeLiveContext(std::optional<LiveEngineEnvironment> environment, std::string problem) {
    auto context = std::make_shared<LiveContext>();
    context->environment = std::move(environment);
    context->environmentProblem = std::move(problem);
    return context;
}

// The closures share ownership of the context, which therefore lives as long as any copy of the
// record.
SorviEngineDependencies dependenciesOver(std::shared_ptr<LiveContext> context) {
    SorviEngineDependencies dependencies;
    dependencies.authorize = [](const ScanRequest& request) { return authorizeScan(request); };
    // The sample takes neither the backend nor the token, so it cannot be interrupted; the job
    // tests for a cancel afterwards.
    dependencies.status = [context](ScannerBackend, const CancellationPointer&) { return liveStatus(*context); };
    dependencies.analysis = [context](const std::string& path, ScannerBackend backend, const CancellationPointer& token) {
        return liveAnalysis(context, path, backend, token);
    };
    // Operations supplied by the environment replace the built-in set entirely. The choice is made
    // once, here, not per scan.
    std::shared_ptr<const AppScanOperations> scans =
        context->environment && context->environment->scans
            ? context->environment->scans
            : std::make_shared<const AppScanOperations>(AppScanRunner::builtIn());
    // The registered operation runs on the job's own thread: the job forwards its signals as
    // they are yielded.
    dependencies.appScanHere = [context, scans](const ScanKind& kind, const CancellationPointer& token,
                                                const SignalStreamPointer& stream) {
        // Made anew for each scan, so nothing of one run's token, stream or places carries over to
        // the next.
        AppScanRun run{kind, token, stream, context->environment ? context->environment->home : std::string(), {}};
        if (context->environment) {
            run.places.layout = context->environment->layout;
            run.places.removalPermission = context->environment->removalPermission;
            run.places.trashPresence = context->environment->trashPresence;
            // The cast gives null for another kind of Trash and for none at all; the Trash folder
            // is then left unset for the scan.
            if (const auto* trash = dynamic_cast<const platform::FreedesktopTrash*>(context->environment->trash.get()))
                run.places.freedesktopTrash = trash->homeTrashRoot();
        }
        // Returns when the operation is over. The operation must have finished the stream by then,
        // or the job reports a protocol violation.
        scans->runHere(run);
    };
    dependencies.cleanupPrepare = [context](const CleanupPrepareRequest& request) { return livePrepare(*context, request); };
    dependencies.cleanupShow = [context](const cleanup::CleanupPlanID& id) { return liveShow(*context, id); };
    dependencies.cleanupApply = [context](const CleanupApplyRequest& request) { return liveApply(*context, request); };
    dependencies.now = [] { return std::chrono::system_clock::now(); };
    dependencies.makeJobID = [] { return JobID::random(); };
    // Looks for the worker on each call and remembers nothing. The answer names the expected
    // backend in `started`; liveAnalysis looks again for itself.
    dependencies.workerAvailable = [] {
        return workerclient::NativeWorkerClient::live(workerclient::currentEnvironment(), [](std::string_view) {})
            .has_value();
    };
    dependencies.version = [] { return SorviVersionInfo{SORVI_ENGINE_VERSION, std::nullopt}; };
    return dependencies;
}

}  // namespace

// The user's folders and the Trash are required, and failing to find either is an error. The index
// store and scan operations are left unset, which selects the defaults above.
platform::Result<LiveEngineEnvironment> LiveEngineEnvironment::forCurrentUser() {
    auto folders = platform::UserFolders::fromEnvironment(platform::processEnvironment());
    if (!folders) return folders.error();
    auto trashOptions = platform::FreedesktopTrashOptions::forCurrentUser();
    if (!trashOptions) return trashOptions.error();
    LiveEngineEnvironment environment;
    environment.home = folders->home;
    environment.planStoreRoot = cleanup::CleanupPlanStore::forUser(*folders).rootPath();
    environment.trash = std::make_shared<platform::FreedesktopTrash>(std::move(trashOptions.value()));
    // Optional: when the layout cannot be determined the environment is still returned, and the
    // protection list is read by the home folder alone.
    if (auto layout = platform::HomeLayout::forThisMachine(platform::processEnvironment())) {
        environment.layout = std::make_shared<const platform::HomeLayout>(std::move(layout).value());
    }
    return environment;
}

// Built at the first call, once even with several threads, and then kept for the life of the
// process; later changes to the environment variables are not picked up.
const SorviEngineDependencies& liveEngineDependencies() {
    static const SorviEngineDependencies shared = [] {
        auto environment = LiveEngineEnvironment::forCurrentUser();
        // A failure still gives a usable record: status and analysis work, while the cleanup
        // operations return the description kept here.
        if (!environment) return dependenciesOver(makeLiveContext(std::nullopt, environment.error().describe()));
        return dependenciesOver(makeLiveContext(std::move(environment.value()), {}));
    }();
    return shared;
}

// Makes a context of its own, so the result shares no status sampler or lock with the process-wide
// record.
SorviEngineDependencies liveEngineDependencies(LiveEngineEnvironment environment) {
    return dependenciesOver(makeLiveContext(std::move(environment), {}));
}

// An empty decision means allowed; otherwise it holds what the person has to do. Scans that name
// no path are allowed at once.
EngineAuthorizationDecision authorizeScan(const ScanRequest& request) {
    const auto path = request.kind.path();
    if (!path) return {};
    const std::string_view trimmed = liveTrimmed(*path);
    if (trimmed.empty()) {
        return {AuthorizationRequirement{"analysis_path_required", "Choose a folder to analyze.",
                                         "Select a readable folder in Sorvi and try again."}};
    }
    const std::string standardized = cleanup::standardizedPlanPath(trimmed);
    // An empty standard form skips the file-system call and puts an error in its place, which the
    // test below never relies on.
    const auto linkStatus = standardized.empty() ? platform::Result<platform::TreeEntryStat>(platform::Error{})
                                                 : platform::lstatPath(standardized);
    // The existence test follows links while the link test looks at the path itself, so a symbolic
    // link to a readable folder passes the first tests and is refused by the last one.
    const bool allowed = !standardized.empty() && platform::pathExistsFollowingLinks(standardized) &&
                         platform::isReadable(standardized) && !(linkStatus.ok() && linkStatus->isSymbolicLink());
    if (allowed) return {};
    return {AuthorizationRequirement{"folder_access_required", "Sorvi cannot read the selected folder.",
                                     "Grant folder access or choose another folder."}};
}

// Accepts 36 characters in groups of 8, 4, 4, 4 and 12 with dashes between, so the dashes fall at
// 8, 13, 18 and 23. Digits and lower-case a to f are taken; an upper-case A is refused.
bool isWellFormedPlanID(const cleanup::CleanupPlanID& id) {
    const std::string& text = id.rawValue();
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace sorvi::engine
