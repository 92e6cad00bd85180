#include "core/scan-model/ReceiptReason.h"
#include "plugins/project-cleanup/host/ProjectCleanupRegistration.h"

#include <algorithm>
#include <cerrno>
#include <map>

#include "core/previews/ProjectCleanupService.h"
#include "core/previews/ProjectPurgePreview.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/TreeWalker.h"
#include "plugin-host/HostTrash.h"
#include "plugins/project-cleanup/ProjectCleanupPlugin.h"
#include "plugins/project-cleanup/ProjectCleanupRules.h"

namespace sorvi::features {

namespace {

using pluginhost::RemovalRouteContext;
using pluginhost::RemovalRouteResult;
using pluginkit::TrashRequest;
using projectcleanup::ProjectCleanupPreviewScope;

constexpr int kProjectScanDepth = 6;
constexpr const char* kChangedSinceScan = scan::ReceiptReasons::english(scan::ReceiptReason::ChangedSinceScan).data();

// The project scan of one folder: the scanning worker's fast pass first (shown while the full
// pass runs), then the full pass; nothing is published once the run is cancelled. The home and
// its base and user folders, where the run's layout places them, are never offered.
void projectScan(const engine::AppScanRun& run) {
    const std::string path = *run.kind.path();
    const auto progress = [&run](std::int64_t count) { run.progressCount(count); };
    const auto worker = previews::nativePurgeWorkerRun();
    const previews::ProjectHomeFolders homeFolders(run.places.layout ? *run.places.layout
                                                                     : platform::HomeLayout::forHome(run.home));
    auto fast = previews::LocalPurgePreview::fastSnapshot(path, kProjectScanDepth, run.token.get(), progress, worker,
                                                          homeFolders);
    if (fast && !fast->entries.empty()) run.publish(std::move(*fast));
    if (run.token->isCancelled()) return run.finish(false);
    auto full = previews::PurgePreviewService::snapshot(path, run.token.get(), progress, worker, homeFolders);
    if (run.token->isCancelled()) return run.finish(false);
    const bool partial = !full.isComplete();
    run.publish(std::move(full));
    run.finish(partial);
}

// Whether an object the scan counted inside a folder is gone or is another object now (by
// device and inode, the final link not followed). Items without an identity prove nothing.
bool replacedSinceScan(const scan::ScanItem& item) {
    const auto& identity = item.fileIdentity();
    if (!identity) return false;
    const auto now = platform::lstatPath(item.path());
    return !now.ok() || now.value().device != identity->device || now.value().inode != identity->inode;
}

// The route's payload is the ProjectCleanupPreviewScope of the preview the user saw. A path
// that is no entry of it is never sent on ("not in the preview"); an entry that could not be
// read fails as such; an entry in which an object the scan counted was replaced or removed
// since is skipped ("changed since scan"). The rest
// go the guarded road (links, protected paths and the protection list are refused there).
RemovalRouteResult projectCleanupRemoval(const TrashRequest& request, scan::CleanupDestination destination,
                                         const RemovalRouteContext& context) {
    const auto* scope = request.payloadAs<ProjectCleanupPreviewScope>();
    if (scope == nullptr) return RemovalRouteResult::refusingAll(request, destination, "the request carries no preview");
    projectcleanup::ProjectPreviewSplit split = projectcleanup::ProjectCleanupRules::splitByPreview(request.paths, *scope);
    // Each known item belongs to the nearest requested folder above it.
    std::map<std::string, std::vector<const scan::ScanItem*>> inside;
    for (const auto& path : split.allowed) inside[path];
    for (const auto& item : request.knownItems) {
        if (!item) continue;
        for (std::string folder = platform::parentPath(item->path()); !folder.empty() && folder != "/";
             folder = platform::parentPath(folder)) {
            if (auto found = inside.find(folder); found != inside.end()) {
                found->second.push_back(item.get());
                break;
            }
        }
    }
    TrashRequest allowed = request;
    allowed.paths.clear();
    for (const auto& path : split.allowed) {
        const auto& items = inside[path];
        // A folder gone as a whole is told as missing by the guarded road, as on every road. One
        // that this user cannot reach, or in which an object the scan counted cannot be read, could
        // not be read: it fails as such, neither gone nor changed.
        const bool gone = scan::ScanItemInspector::isGone(path);
        const bool unreadable =
            !gone && (scan::ScanItemInspector::isUnreadable(path) ||
                      std::any_of(items.begin(), items.end(), [](const scan::ScanItem* item) {
                          return scan::ScanItemInspector::isUnreadable(item->path());
                      }));
        const bool changed = !gone && !unreadable &&
                             std::any_of(items.begin(), items.end(),
                                         [](const scan::ScanItem* item) { return replacedSinceScan(*item); });
        if (unreadable) {
            split.rejected.push_back({path, cleanup::CleanupItemResult::Failed, scan::ReceiptReasons::unreadable(EACCES)});
        } else if (changed) {
            split.rejected.push_back({path, cleanup::CleanupItemResult::Skipped, std::string(kChangedSinceScan)});
        } else {
            allowed.paths.push_back(path);
        }
    }
    RemovalRouteResult routed;
    if (allowed.paths.empty()) {
        routed.receipt.estimatedBytesBefore = request.estimatedBytes;
        routed.receipt.destination = destination;
    } else {
        routed = pluginhost::guardedRemoval(allowed, destination, context);
    }
    routed.receipt = routed.receipt.addingSkipped(split.rejected, static_cast<std::int64_t>(request.paths.size()));
    return routed;
}

}  // namespace

void registerProjectCleanup(pluginhost::FeatureRegistry& registry) {
    registry.plugins.push_back(pluginhost::PluginRegistration::of<projectcleanup::ProjectCleanupPlugin>());
    registry.scans.add(engine::ScanKind::Case::ProjectArtifacts, projectScan);
    pluginhost::RemovalRoute route;
    route.remove = projectCleanupRemoval;
    registry.routes.add(projectcleanup::ProjectCleanupPlugin::removalRoute, std::move(route));
}

}  // namespace sorvi::features
