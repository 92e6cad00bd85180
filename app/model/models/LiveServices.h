#pragma once

#include <memory>
#include <string>

#include "app/model/models/AppModelServices.h"
#include "core/updates/AgentToolsPackageInstaller.h"
#include "core/updates/AgentToolsRelease.h"
#include "core/updates/UpdateInstaller.h"

namespace sorvi::appmodel {

// What the composition root knows and the model's live services need.
struct LiveServiceOptions {
    std::shared_ptr<platform::SettingsStore> defaults;
    std::string homePath;
    std::string dataHome;            // $XDG_DATA_HOME (or ~/.local/share)
    std::string cleanupHistoryPath;  // the cleanup-history store's file
    std::string storageHistoryPath;  // the storage-history store's file
    updates::BundleInfo bundle;      // the application's feed keys and version
    updates::UpdateInstaller::Configuration updateInstaller;
    updates::AgentToolsPackageInstaller::Configuration agentToolsInstaller;
};

// The real services: the engine (two jobs at once, two-second cancel grace) behind the status
// collector, /proc, the home volume, the session bus's notifications, the desktop clipboard,
// the self-updater and the command-line tool's store, feed and installer. The clipboard needs
// a QGuiApplication; the rest runs with QCoreApplication.
[[nodiscard]] AppModelServices makeLiveServices(const LiveServiceOptions& options);

}  // namespace sorvi::appmodel
