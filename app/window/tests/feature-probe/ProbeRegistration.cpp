// The probe's registration: its plugin, a scan operation of the installer kind (answering a
// fixed report) and a removal route that answers every path with its payload as the reason.

#include "ProbePlugin.h"
#include "core/app-previews/InstallerPreviewReport.h"
#include "plugin-host/FeatureRegistry.h"

namespace sorvi::features {

void registerFeatureProbe(pluginhost::FeatureRegistry& registry) {
    registry.plugins.push_back(pluginhost::PluginRegistration::of<featureprobe::ProbePlugin>());
    registry.scans.add(engine::ScanKind::Case::Installers, [](const engine::AppScanRun& run) {
        run.progressCount(1);
        run.publish(apppreviews::InstallerPreviewReport({}, std::chrono::system_clock::now(), 7));
        run.finish(true);
    });
    pluginhost::RemovalRoute route;
    route.remove = [](const pluginkit::TrashRequest& request, scan::CleanupDestination destination,
                      const pluginhost::RemovalRouteContext&) {
        pluginhost::RemovalRouteResult result;
        result.receipt.destination = destination;
        result.receipt.estimatedBytesBefore = request.estimatedBytes;
        const auto* reason = request.payloadAs<std::string>();
        for (const auto& path : request.paths) {
            ++result.receipt.requestedCount;
            ++result.receipt.skippedCount;
            result.receipt.itemReceipts.push_back(
                {path, cleanup::CleanupItemResult::Skipped, reason ? *reason : std::string("no payload")});
        }
        return result;
    };
    registry.routes.add(featureprobe::ProbePlugin::removalRoute, std::move(route));
}

}  // namespace sorvi::features
