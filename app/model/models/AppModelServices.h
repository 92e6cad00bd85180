#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/rules/AgentToolsActions.h"
#include "app/model/rules/PluginInstallState.h"
#include "core/updates/UpdateFeed.h"
#include "core/updates/UpdateInstaller.h"
#include "core/system-report/SystemReport.h"
#include "plugin-host/HostTrash.h"
#include "plugin-host/PluginRegistration.h"

namespace sorvi::platform {
class SettingsStore;
class ProcessTable;
}  // namespace sorvi::platform

namespace sorvi::pluginhost {
class FilePanels;
class TaskCoordinator;
}
namespace sorvi::engine {
class SorviEngine;
}
namespace sorvi::cleanup {
class CleanupHistoryStore;
}

namespace sorvi::appmodel {

// One collection of the system status, made on a pool thread.
struct StatusCollection {
    std::optional<status::SystemReport> report;
    // Every listed process and whether the job listed any.
    std::vector<status::SystemReport::ProcessInfo> processes;
    bool listedProcesses = false;
    // The start time of each listed pid, read right after the sample: force quit signals a
    // row only while its process is still this one.
    std::map<std::int64_t, std::uint64_t> startTicks;
    // Bytes available to the user on the home volume, read with the same sample.
    std::optional<std::int64_t> homeAvailableBytes;
    std::optional<std::string> errorMessage;
};

// Runs one system-status collection. Blocking; called on a pool thread, one at a time per
// caller but possibly beside the low-space monitor's reading.
class StatusCollector {
public:
    virtual ~StatusCollector() = default;
    [[nodiscard]] virtual StatusCollection collect() = 0;
};

// System notifications. Calls come from the main thread; answers arrive there too.
class DesktopNotifier {
public:
    enum class Permission { Unknown, Allowed, Denied, Unavailable };
    virtual ~DesktopNotifier() = default;
    virtual void queryPermission(std::function<void(Permission)> done) = 0;
    // Posts the low-space notice, replacing the one posted before.
    virtual void post(const QString& title, const QString& body) = 0;
    virtual void removeDelivered() = 0;
    // Called on the main thread when the user opens a posted notice.
    std::function<void()> onOpen;
};

class ClipboardWriter {
public:
    virtual ~ClipboardWriter() = default;
    virtual void setText(const QString& text) = 0;
};

// The self-updater: the feed (blocking fetch, called on a pool thread) and the installer.
class UpdateChannel {
public:
    virtual ~UpdateChannel() = default;
    [[nodiscard]] virtual std::optional<std::string> feedURL() const = 0;
    [[nodiscard]] virtual std::string runningVersion() const = 0;
    [[nodiscard]] virtual std::optional<std::string> runningBuild() const = 0;
    [[nodiscard]] virtual platform::Result<updates::UpdateInfo> fetchLatest(const std::string& feedURL) const = 0;
    // The observer may be called from any thread.
    virtual void setOnStateChanged(std::function<void(const updates::UpdateInstallerState&)> observer) = 0;
    virtual void download(const std::string& url, const std::optional<std::string>& sha256, const std::string& version) = 0;
    virtual void cancel() = 0;
    virtual void performInstallAndRelaunch() = 0;
};

// Everything the model reaches outside itself. The composition root passes the live services
// (makeLiveServices); tests pass in-memory ones and a fake clock.
struct AppModelServices {
    std::shared_ptr<platform::SettingsStore> defaults;
    HistoryTraces historyTraces;
    std::string homePath;
    std::string windowBackgroundFolder;
    std::function<std::chrono::system_clock::time_point()> now;
    // (available, total) of the home volume; blocking, called on a pool thread.
    std::function<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>()> homeCapacity;
    std::shared_ptr<StatusCollector> statusCollector;
    std::shared_ptr<platform::ProcessTable> processTable;
    std::shared_ptr<DesktopNotifier> notifier;
    std::shared_ptr<ClipboardWriter> clipboard;
    std::shared_ptr<UpdateChannel> updates;
    std::shared_ptr<AgentToolsBackend> agentTools;
    // The plugins and how their contexts are made, ordered as the built-in catalogue lists them.
    // A registration without a factory (`make` empty) is known by its metadata alone: install
    // state, order and market work, and it is never instantiated or started.
    std::vector<pluginhost::PluginRegistration> registrations;
    // What each plugin's context is built from. Without a history store or a trash
    // environment the model uses the application data folder's own (see AppModel).
    std::shared_ptr<engine::SorviEngine> engine;
    std::shared_ptr<const cleanup::CleanupHistoryStore> cleanupHistory;
    std::optional<pluginhost::HostTrashEnvironment> trashEnvironment;
    std::shared_ptr<pluginhost::FilePanels> filePanels;
    std::shared_ptr<pluginkit::PluginSystem> system;  // nothing: the pending service
    // The storage snapshots plugins record; nothing: the data folder's own file over homePath.
    std::shared_ptr<pluginkit::PluginStorageHistory> storageHistory;
    // The cleanup protection list each plugin's context and the settings page hand to the kit's
    // sheet; nothing: the host's list over the cleanup's store.
    std::shared_ptr<const pluginkit::PluginProtectionList> protectionList;
    // The application's data folder; plugins keep their files in its "Plugins" folder.
    std::string applicationDataFolder;
    std::function<bool()> isMainWindowVisible;
    std::function<bool()> isApplicationActive;
    std::chrono::milliseconds liveInterval{3000};
    std::chrono::milliseconds lowSpaceInterval{15 * 60 * 1000};
};

}  // namespace sorvi::appmodel
