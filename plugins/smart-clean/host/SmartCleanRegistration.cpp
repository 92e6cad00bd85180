#include "plugins/smart-clean/host/SmartCleanRegistration.h"

#include <map>
#include <set>
#include <string_view>

#include "core/cleanup/CleanupPlanStore.h"
#include "core/previews/CleanPreviewReport.h"
#include "core/previews/LocalCleanExecutor.h"
#include "core/previews/LocalCleanPreview.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/ScanItem.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/HomeLayout.h"
#include "platform/Trash.h"
#include "plugin-host/HostTrash.h"
#include "plugins/smart-clean/SmartCleanPlugin.h"

namespace sorvi::features {

namespace {

using pluginhost::RemovalRouteContext;
using pluginhost::RemovalRouteResult;
using pluginkit::TrashRequest;
using scan::CleanupDestination;

// The Smart Clean removal route's payload is the previews::CleanPreviewReport the user reviewed:
// the route removes exactly the selected rows of that report through the preview's executor
// (each row re-identified, the sealed plan re-checked), so the estimate of what succeeded is the
// executor's own.

// The Smart Clean preview of the run's layout (without one, of the process environment's), on
// the job's thread.
void smartCleanScan(const engine::AppScanRun& run) {
    const auto progress = [&run](const scan::ScanProgress& value) { run.progress(value); };
    previews::CleanPreviewReport report = [&] {
        if (!run.places.layout) return previews::CleanPreviewService::snapshot(run.token, progress);
        previews::LocalCleanPreview::Options options;
        options.home = run.home;
        options.layout = *run.places.layout;
        options.freedesktopTrash = run.places.freedesktopTrash;
        // The listings' answers of the run: the same as every other page's locks.
        options.removalPermission = run.places.removalPermission;
        options.trashPresence = run.places.trashPresence;
        options.onProgress = progress;
        return previews::CleanPreviewService::snapshot(std::move(options), run.token);
    }();
    const bool partial = report.hasPartialCapacityEvidence();
    run.publish(std::move(report));
    run.finish(partial);
}

// The requested rows the executor may clean: a removable row of the report only when the request
// carries the whole identity the preview read of its location and the folder found there now is
// still that folder, by the comparison every removal road makes (scan::isStillScannedObject).
// The others are answered in `refused` ("identity unavailable", "symbolic link", "changed since
// scan"); a path that is no removable row, or whose location is gone, is left to the executor,
// which says why.
std::set<std::string> smartCleanIdentifiedRows(const TrashRequest& request, const previews::CleanPreviewReport& report,
                                               std::vector<cleanup::CleanupItemReceipt>& refused) {
    std::set<std::string_view> rows;
    for (const auto& entry : report.entries()) {
        if (previews::isRemovableStatus(entry.status())) rows.insert(entry.path());
    }
    std::map<std::string_view, const scan::ScanItem*> known;
    for (const auto& item : request.knownItems)
        if (item) known.try_emplace(item->path(), item.get());  // the first item of a path wins
    std::set<std::string> selected;
    for (const std::string& path : request.paths) {
        if (!rows.contains(path)) {
            selected.insert(path);
            continue;
        }
        const auto item = known.find(path);
        const scan::ScanItem* seen = item == known.end() || !item->second->objectIdentity() ? nullptr : item->second;
        if (seen == nullptr) {
            refused.push_back({path, cleanup::CleanupItemResult::Skipped,
                               scan::ReceiptReasons::stored(scan::ReceiptReason::IdentityUnavailable)});
            continue;
        }
        const auto now = scan::ScanItemInspector::inspect(path, std::nullopt, scan::ScanItemSource::smartCleanup(),
                                                          std::nullopt, scan::DeletionDisposition::notEvaluated(),
                                                          scan::DeletionRisk::Review);
        // A link in the row's place is a link, whether or not it leads anywhere, as every road
        // tells it.
        if (now && now->kind() == scan::ScanItemKind::SymbolicLink) {
            refused.push_back({path, cleanup::CleanupItemResult::Skipped,
                               scan::ReceiptReasons::stored(scan::ReceiptReason::SymbolicLink)});
            continue;
        }
        if (now && (!now->objectIdentity() || !scan::isStillScannedObject(*seen, *now->objectIdentity()))) {
            refused.push_back({path, cleanup::CleanupItemResult::Skipped,
                               scan::ReceiptReasons::stored(scan::ReceiptReason::ChangedSinceScan)});
            continue;
        }
        selected.insert(path);
    }
    return selected;
}

RemovalRouteResult smartCleanRemoval(const TrashRequest& request, CleanupDestination destination,
                                     const RemovalRouteContext& context) {
    const pluginhost::HostTrashEnvironment& environment = context.environment;
    const auto* report = request.payloadAs<previews::CleanPreviewReport>();
    if (report == nullptr) return RemovalRouteResult::refusingAll(request, destination, "the request carries no preview");
    RemovalRouteResult routed;
    previews::LocalCleanExecutor::Environment cleanEnvironment;
    cleanEnvironment.home = environment.home;
    cleanEnvironment.layout = context.layout;
    cleanEnvironment.placeAnswerDeadline = environment.placeAnswerDeadline;
    cleanEnvironment.stopRequested = request.stopRequested;
    // The Trash row of a preview is emptied item by item, which needs to know where it lies.
    if (const auto* freedesktop = dynamic_cast<const platform::FreedesktopTrash*>(environment.trash.get()))
        cleanEnvironment.freedesktopTrash = freedesktop->homeTrashRoot();
    std::vector<cleanup::CleanupItemReceipt> refused;
    const std::set<std::string> selected = smartCleanIdentifiedRows(request, *report, refused);
    previews::LocalCleanResult result = previews::LocalCleanExecutor::clean(
        *report, {environment.home}, destination, selected, *environment.planStore, context.executor, cleanEnvironment);
    result.itemReceipts.insert(result.itemReceipts.begin(), refused.begin(), refused.end());
    result.rowCount += static_cast<std::int64_t>(refused.size());
    result.skippedCount += static_cast<std::int64_t>(refused.size());
    routed.receipt = result.executionReceipt(destination, request.estimatedBytes);
    // What went, for the history: the plans' own estimate when they could tell one (a folder's
    // plan item cannot), else the size the executor measured of the removed entries right
    // before removing them, at most what was freed.
    routed.successfulEstimate = result.successfulEstimate;
    if (!result.successfulEstimate.bytes() && result.removedCount > 0) {
        routed.successfulEstimate = scan::AggregateReclaimable::upperBound(result.removedBytes);
    }
    // What was removed no longer lies where the cached preview saw it.
    previews::LocalCleanPreview::invalidateCache();
    return routed;
}

}  // namespace

void registerSmartClean(pluginhost::FeatureRegistry& registry) {
    registry.plugins.push_back(pluginhost::PluginRegistration::of<smartclean::SmartCleanPlugin>());
    registry.scans.add(engine::ScanKind::Case::SmartClean, smartCleanScan);
    pluginhost::RemovalRoute route;
    route.sampledFolders = [](const TrashRequest&, const pluginhost::HostTrashEnvironment& environment) {
        return std::vector<std::string>{environment.home};
    };
    route.remove = smartCleanRemoval;
    route.measuresItself = true;
    registry.routes.add(smartclean::SmartCleanPlugin::removalRoute, std::move(route));
}

}  // namespace sorvi::features
