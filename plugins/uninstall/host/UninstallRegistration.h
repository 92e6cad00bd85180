#pragma once

#include <functional>

#include "plugin-host/FeatureRegistry.h"

namespace sorvi::apppreviews {
class AppLaunchAgentManager;
}

namespace sorvi::features {

// Uninstall's plugin, the scan operation of the uninstall scan kind, the uninstall removal route
// and the login-item system operations (the autostart folder of the call's folders).
void registerUninstall(pluginhost::FeatureRegistry& registry);

// The login-item operations (uninstall::kDisableLoginItem, kRestoreLoginItem) over the manager
// `managerFor` makes for a call. A change that succeeds drops the uninstall preview's cache,
// since the item moved.
using LaunchAgentManagerFor =
    std::function<apppreviews::AppLaunchAgentManager(const pluginhost::SystemOperationContext&)>;
void addLoginItemOperations(pluginhost::SystemOperations& operations, LaunchAgentManagerFor managerFor);

}  // namespace sorvi::features
