/*
 * Carries an application scan from its kind to the end of its stream. runHere looks up the
 * operation registered for the run's kind and calls it on the same thread; the operation then
 * reports through the run's progress and publish and ends with finish or refuse. Before a report
 * goes out, publish locks entries whose removal is already known to be refused.
 */
#include "engine/AppScanOperations.h"

#include <map>

#include "core/cleanup/RemovalPreCheck.h"
#include "engine/ListedRemovalLocks.h"
#include "platform/HomeLayout.h"

namespace sorvi::engine {

void AppScanRun::progress(const scan::ScanProgress& value) const { stream->yield(signal::Progress{value}); }

void AppScanRun::progressCount(std::int64_t count) const {
    progress(scan::ScanProgress(count < 0 ? 0 : count, 0, 0, 0, false, false));
}

namespace {

// One answer per folder for the length of a publish: a scan lists many files of one folder.
cleanup::RemovalPreCheck::FolderPermission rememberingPermission(const AppScanPlaces& places) {
    auto asked = places.removalPermission ? places.removalPermission
                                          : cleanup::RemovalPreCheck::FolderPermission(&cleanup::RemovalPreCheck::systemFolderPermission);
    // Held by shared pointer because the returned function may be copied, and the copies must
    // share one set of answers.
    auto answers = std::make_shared<std::map<std::string, bool>>();
    return [asked = std::move(asked), answers](const std::string& folder) {
        // A single lookup both finds a known folder and reserves a new one; the false is only a
        // placeholder until the real answer replaces it on the next line.
        const auto [at, inserted] = answers->try_emplace(folder, false);
        if (inserted) at->second = asked(folder);
        return at->second;
    };
}

}  // namespace

void AppScanRun::publish(AppScanResult report) const {
    if (!home.empty()) {
        // Built anew for each publish, so a permission that changes between two reports of one
        // scan is seen by the later one.
        const auto check = cleanup::RemovalPreCheck::forTrashRoad(
            home, rememberingPermission(places),
            places.trashPresence ? places.trashPresence : cleanup::RemovalPreCheck::systemTrashPresence(home));
        report = withListedRemovalLocks(std::move(report), check);
    }
    stream->yield(signal::Items{EngineResult(std::move(report))});
}

void AppScanRun::finish(bool partial) const {
    // The token is read here, at the end, so a cancellation that arrives after the last report
    // still replaces the completed signal.
    if (token->isCancelled()) return stream->finish(CancellationError{});
    stream->yield(signal::Completed{{partial}});
    stream->finish();
}

void AppScanRun::refuse(SorviError error) const { stream->finish(std::move(error)); }

void AppScanOperations::add(ScanKind::Case kind, AppScanOperation operation) {
    m_operations[kind] = std::move(operation);
}

void AppScanOperations::runHere(const AppScanRun& run) const {
    const auto found = m_operations.find(run.kind.kind());
    // An empty function can be registered too, and calling one would throw, so it is refused like
    // an unknown kind.
    if (found == m_operations.end() || !found->second) {
        return run.refuse(SorviError(SorviErrorCode::Unsupported, "This scan kind does not use the application scan service.",
                                     false, std::nullopt));
    }
    found->second(run);
}

}  // namespace sorvi::engine
