#include "plugin-host/HostSystem.h"

#include "core/app-previews/LaunchAgentManager.h"
#include "core/app-previews/LocalOptimizeExecutor.h"
#include "core/app-previews/UninstallPreview.h"
#include "plugin-host/BackgroundCall.h"

namespace sorvi::pluginhost {

namespace {

pluginkit::PluginResult<pluginkit::AppLoginItemState> hostSystemResult(const apppreviews::AppLaunchAgentResult& result) {
    if (result.ok()) {
        // The agent no longer lies where the cached uninstall preview saw it.
        apppreviews::LocalUninstallPreview::invalidateCache();
        return result.value();
    }
    return pluginkit::PluginError::failed(result.error().errorDescription(), HostSystem::kLoginItemDomain,
                                          static_cast<int>(result.error().kind));
}

}  // namespace

HostSystem::HostSystem(std::shared_ptr<const apppreviews::AppLaunchAgentManager> loginItems,
                       std::shared_ptr<const apppreviews::LocalOptimizeExecutor> maintenance)
    : m_loginItems(std::move(loginItems)), m_maintenance(std::move(maintenance)) {}

pluginkit::PluginFuture<pluginkit::AppLoginItemState> HostSystem::disableLoginItem(std::string label,
                                                                                  std::string plistPath) {
    return runOffMainThread<pluginkit::PluginResult<pluginkit::AppLoginItemState>>(
        [manager = m_loginItems, label = std::move(label), plistPath = std::move(plistPath)] {
            return hostSystemResult(manager->disable(label, plistPath));
        });
}

pluginkit::PluginFuture<pluginkit::AppLoginItemState> HostSystem::restoreLoginItem(std::string label,
                                                                                  std::string disabledArchivePath) {
    return runOffMainThread<pluginkit::PluginResult<pluginkit::AppLoginItemState>>(
        [manager = m_loginItems, label = std::move(label), archived = std::move(disabledArchivePath)] {
            return hostSystemResult(manager->restore(label, archived));
        });
}

pluginkit::PluginFuture<pluginkit::LocalOptimizeResult> HostSystem::runMaintenance(pluginkit::OptimizePreviewReport report,
                                                                                  std::set<std::string> skipping) {
    return runOffMainThread<pluginkit::PluginResult<pluginkit::LocalOptimizeResult>>(
        [executor = m_maintenance, report = std::move(report), skipping = std::move(skipping)] {
            return pluginkit::PluginResult<pluginkit::LocalOptimizeResult>(executor->run(report, skipping));
        });
}

}  // namespace sorvi::pluginhost
