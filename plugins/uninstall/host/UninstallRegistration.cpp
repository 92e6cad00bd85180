#include "plugins/uninstall/host/UninstallRegistration.h"

#include "core/app-previews/LaunchAgentManager.h"
#include "core/app-previews/UninstallPreview.h"
#include "platform/Paths.h"
#include "plugin-host/HostTrash.h"
#include "plugins/uninstall/UninstallPlugin.h"
#include "plugins/uninstall/UninstallSystemCalls.h"

namespace sorvi::features {

namespace {

using pluginhost::RemovalRouteContext;
using pluginhost::RemovalRouteResult;
using pluginkit::TrashRequest;
using scan::CleanupDestination;

// The uninstall preview of the current user's home, the scanning worker preferred.
void uninstallScan(const engine::AppScanRun& run) {
    const auto progress = [&run](const scan::ScanProgress& value) { run.progress(value); };
    auto report = apppreviews::UninstallPreviewService::snapshot(run.token, progress);
    if (run.token->isCancelled()) return run.finish(false);
    run.publish(std::move(report));
    run.finish(false);
}

// An uninstall removes as any request without a route would (the user's Flatpaks through
// Flatpak's own uninstall, everything else guarded into the Trash); what moved no longer lies
// where the cached preview saw it.
RemovalRouteResult uninstallRemoval(const TrashRequest& request, CleanupDestination destination,
                                    const RemovalRouteContext& context) {
    RemovalRouteResult routed = pluginhost::unroutedRemoval(request, destination, context);
    if (routed.receipt.succeededCount > 0) apppreviews::LocalUninstallPreview::invalidateCache();
    return routed;
}

using LoginItemChange = apppreviews::AppLaunchAgentResult (apppreviews::AppLaunchAgentManager::*)(
    std::string_view, std::string_view) const;

pluginhost::SystemOperation loginItemOperation(LaunchAgentManagerFor managerFor, LoginItemChange change) {
    pluginhost::SystemOperation operation;
    operation.change = pluginkit::PluginChange::ModifiesSystemConfiguration;
    operation.perform = [managerFor = std::move(managerFor), change](const pluginkit::SystemOperationValue& input,
                                                                     const pluginhost::SystemOperationContext& context)
        -> pluginkit::PluginResult<pluginkit::SystemOperationValue> {
        const auto* call = input.as<uninstall::LoginItemCall>();
        if (call == nullptr) return pluginkit::PluginError::failed("The call names no login item.", uninstall::kLoginItemDomain);
        const apppreviews::AppLaunchAgentManager manager = managerFor(context);
        const apppreviews::AppLaunchAgentResult result = (manager.*change)(call->label, call->path);
        if (!result.ok()) {
            return pluginkit::PluginError::failed(result.error().errorDescription(), uninstall::kLoginItemDomain,
                                                  static_cast<int>(result.error().kind));
        }
        // The item no longer lies where the cached uninstall preview saw it.
        apppreviews::LocalUninstallPreview::invalidateCache();
        return pluginkit::SystemOperationValue::of(result.value());
    };
    return operation;
}

}  // namespace

void addLoginItemOperations(pluginhost::SystemOperations& operations, LaunchAgentManagerFor managerFor) {
    operations.add(uninstall::kDisableLoginItem,
                   loginItemOperation(managerFor, &apppreviews::AppLaunchAgentManager::disable));
    operations.add(uninstall::kRestoreLoginItem,
                   loginItemOperation(std::move(managerFor), &apppreviews::AppLaunchAgentManager::restore));
}

void registerUninstall(pluginhost::FeatureRegistry& registry) {
    addLoginItemOperations(registry.systemOperations, [](const pluginhost::SystemOperationContext& context) {
        return apppreviews::AppLaunchAgentManager(apppreviews::UninstallHomeLayout::linuxDesktop(context.folders),
                                                  std::nullopt);
    });
    registry.plugins.push_back(pluginhost::PluginRegistration::of<uninstall::UninstallPlugin>());
    registry.scans.add(engine::ScanKind::Case::Uninstall, uninstallScan);
    pluginhost::RemovalRoute route;
    route.sampledFolders = [](const TrashRequest& request, const pluginhost::HostTrashEnvironment&) {
        std::vector<std::string> folders;
        for (const auto& path : request.paths) folders.push_back(platform::parentPath(platform::standardizePath(path)));
        return folders;
    };
    route.remove = uninstallRemoval;
    registry.routes.add(uninstall::UninstallPlugin::removalRoute, std::move(route));
}

}  // namespace sorvi::features
