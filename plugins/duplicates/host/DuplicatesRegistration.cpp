#include "plugins/duplicates/host/DuplicatesRegistration.h"

#include <algorithm>

#include "core/app-previews/DuplicateDeletionGuard.h"
#include "core/app-previews/DuplicateDetector.h"
#include "core/app-previews/DuplicateScanScope.h"
#include "core/scan-model/ScanItem.h"
#include "plugin-host/HostTrash.h"
#include "plugins/duplicates/DuplicatesPlugin.h"

namespace sorvi::features {

namespace {

using apppreviews::DuplicateGroup;
using pluginhost::RemovalRouteContext;
using pluginhost::RemovalRouteResult;
using pluginkit::TrashRequest;

// The duplicate-file scan of one folder, whose copies are the ones preferred to keep. The
// report is published even when the scan was cancelled: groups confirmed before stay valid.
void duplicateScan(const engine::AppScanRun& run) {
    const std::string folder = *run.kind.path();
    if (auto refusal = apppreviews::DuplicateScanScope::rootRefusal(folder)) {
        return run.refuse(
            engine::SorviError(engine::SorviErrorCode::InvalidRequest, std::move(*refusal), false, std::nullopt));
    }
    const auto scope = apppreviews::DuplicateScanScope::make({folder});
    auto report = apppreviews::DuplicateDetector::scan(
        scope, {folder}, run.token.get(), [&run](const apppreviews::DuplicateScanProgress& progress) {
            run.progress(scan::ScanProgress(std::max(progress.visitedFiles, 0), std::max(progress.confirmedGroups, 0), 0,
                                            0, progress.isComplete, progress.isCancelled));
        });
    const bool partial = report.inaccessibleDirectoryCount > 0 || report.changedFileCount > 0 ||
                         report.excludedSystemFolderCount > 0;
    run.publish(std::move(report));
    run.finish(partial);
}

// The route's payload is the groups the user reviewed. Every path goes through the deletion
// guard first, from the file system as it is now: a path that is no member of those groups, a
// copy that changed since the scan, or one whose removal would leave its group without a
// verified copy is skipped with the guard's reason and never reaches the Trash. When the guard
// allows nothing, nothing else runs. The allowed copies take the guarded road with the scan's
// identity of each that the request carries (DuplicatesModel::trashRequest: each member as its
// group records it), so a copy replaced since, or one the request does not identify, is skipped too.
RemovalRouteResult duplicatesRemoval(const TrashRequest& request, scan::CleanupDestination destination,
                                     const RemovalRouteContext& context) {
    const auto* groups = request.payloadAs<std::vector<DuplicateGroup>>();
    if (groups == nullptr) return RemovalRouteResult::refusingAll(request, destination, "the request carries no groups");
    const auto partition = apppreviews::DuplicateDeletionGuard::partition(request.paths, *groups);
    const auto requested = static_cast<std::int64_t>(request.paths.size());
    RemovalRouteResult routed;
    if (partition.allowed.empty()) {
        routed.receipt.estimatedBytesBefore = request.estimatedBytes;
        routed.receipt.destination = destination;
    } else {
        TrashRequest allowed = request;
        allowed.paths = partition.allowed;
        routed = pluginhost::guardedRemoval(allowed, destination, context);
    }
    routed.receipt = routed.receipt.addingSkipped(partition.skipped, requested);
    return routed;
}

}  // namespace

void registerDuplicates(pluginhost::FeatureRegistry& registry) {
    registry.plugins.push_back(pluginhost::PluginRegistration::of<duplicates::DuplicatesPlugin>());
    registry.scans.add(engine::ScanKind::Case::DuplicateFiles, duplicateScan);
    pluginhost::RemovalRoute route;
    route.remove = duplicatesRemoval;
    registry.routes.add(duplicates::DuplicatesPlugin::removalRoute, std::move(route));
}

}  // namespace sorvi::features
