#pragma once

#include <memory>
#include <string>

#include "app/model/models/AppModelServices.h"
#include "core/updates/AgentToolsPackageInstaller.h"
#include "core/updates/AgentToolsRelease.h"
#include "core/updates/UpdateInstaller.h"

namespace sorvi::engine {
class AppScanOperations;
}
namespace sorvi::pluginhost {
class RemovalRoutes;
class SystemOperations;
}

namespace sorvi::appmodel {

// What the composition root knows and the model's live services need.
struct LiveServiceOptions {
    std::shared_ptr<platform::SettingsStore> defaults;
    std::string homePath;
    std::string dataHome;            // $XDG_DATA_HOME (or ~/.local/share); its Trash is the home trash
    std::string configHome;          // $XDG_CONFIG_HOME (empty: ~/.config)
    std::string cacheHome;           // $XDG_CACHE_HOME (empty: ~/.cache)
    std::string cleanupHistoryPath;  // the cleanup-history store's file
    std::string storageHistoryPath;  // the storage-history store's file
    updates::BundleInfo bundle;      // the application's feed keys and version
    updates::UpdateInstaller::Configuration updateInstaller;
    updates::AgentToolsPackageInstaller::Configuration agentToolsInstaller;
    // What the features registered: the scan operations the engine runs, the removal routes
    // the host's removals take and the system operations of the host's system service. None:
    // the engine's and the host's built-in ones (no system operation).
    std::shared_ptr<const engine::AppScanOperations> scans;
    std::shared_ptr<const pluginhost::RemovalRoutes> routes;
    std::shared_ptr<const pluginhost::SystemOperations> systemOperations;
};

// The real services: the engine (two jobs at once, two-second cancel grace) behind the status
// collector and every plugin's scanning service, /proc, the home volume, the session bus's
// notifications, the desktop clipboard, the self-updater and the command-line tool's store,
// feed and installer, and what every plugin context is made of: the cleanup history the
// application shows, the removal environment (the plan store in the application's data folder,
// the freedesktop Trash of `dataHome`, the free-space sampler, the settings) and the system
// service (login items and maintenance). Every folder comes from the options, never from the
// process environment. The live loop and the low-space alert ask the running QGuiApplication
// whether a window is shown and whether the application is active (without one: no and no).
// The clipboard needs a QGuiApplication; the rest runs with
// QCoreApplication.
[[nodiscard]] AppModelServices makeLiveServices(const LiveServiceOptions& options);

}  // namespace sorvi::appmodel
