#pragma once

#include <memory>

#include "plugin-kit/PluginServices.h"

namespace sorvi::apppreviews {
class AppLaunchAgentManager;
class LocalOptimizeExecutor;
}  // namespace sorvi::apppreviews

namespace sorvi::pluginhost {

// Login items through the launch-agent manager (a change that succeeds drops the uninstall
// preview's cache, since the agent moved) and maintenance through the Optimize executor,
// each call on a thread of its own. The manager's errors pass through (their message as the
// error's text, domain kLoginItemDomain, code the error's kind); maintenance never fails, its
// failures are in the result. The application builds both for the current user; plugins reach
// this only behind their declared changes.
class HostSystem final : public pluginkit::PluginSystem {
public:
    static constexpr const char* kLoginItemDomain = "sorvi.loginItems";

    HostSystem(std::shared_ptr<const apppreviews::AppLaunchAgentManager> loginItems,
               std::shared_ptr<const apppreviews::LocalOptimizeExecutor> maintenance);

    [[nodiscard]] pluginkit::PluginFuture<pluginkit::AppLoginItemState> disableLoginItem(std::string label,
                                                                                       std::string plistPath) override;
    [[nodiscard]] pluginkit::PluginFuture<pluginkit::AppLoginItemState> restoreLoginItem(
        std::string label, std::string disabledArchivePath) override;
    [[nodiscard]] pluginkit::PluginFuture<pluginkit::LocalOptimizeResult> runMaintenance(
        pluginkit::OptimizePreviewReport report, std::set<std::string> skipping) override;

private:
    std::shared_ptr<const apppreviews::AppLaunchAgentManager> m_loginItems;
    std::shared_ptr<const apppreviews::LocalOptimizeExecutor> m_maintenance;
};

}  // namespace sorvi::pluginhost
