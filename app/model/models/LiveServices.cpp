/*
 * Builds the application's set of live services from one options struct. makeLiveServices first
 * settles the user folders, derives the home layout from them, and hands both to the engine and
 * the removal environment, so scans and removals work from the same paths. The service set and the
 * status collector share one process table and one engine, and a single HTTP client serves both
 * the self-update channel and the command-line tool's backend. Those two are thin adapters over
 * the updates library that supply bundle data and the process environment. The window and activity
 * checks ask Qt afresh on each call.
 */
#include "app/model/models/LiveServices.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

#include "app/model/models/EngineStatusCollector.h"
#include "app/model/models/FreedesktopNotifier.h"
#include "app/model/models/GuiClipboard.h"
#include "core/cleanup/CleanupHistory.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/scan-model/VolumeCapacity.h"
#include "core/system-status/LowSpaceAlertPolicy.h"
#include "core/system-status/StorageHistoryStore.h"
#include "core/updates/AgentToolsStoreError.h"
#include "engine/LiveEngineDependencies.h"
#include "engine/SorviEngine.h"
#include "platform/HomeLayout.h"
#include "platform/HttpClient.h"
#include "platform/Paths.h"
#include "platform/ProcessTable.h"
#include "platform/SafeFs.h"
#include "platform/Trash.h"
#include "core/app-previews/FlatpakUninstaller.h"
#include "plugin-host/HostSystem.h"
#include "ui-kit/rules/WindowBackgroundStore.h"

namespace sorvi::appmodel {

namespace {

// 128 MiB (128 × 1024 × 1024 bytes), handed to the release service as its archive limit.
constexpr std::int64_t kAgentToolsMaximumArchiveBytes = 134'217'728;

// The command-line tool's store lives in the application's data folder ($XDG_DATA_HOME/Sorvi).
std::string agentToolsRoot(const platform::UserFolders& folders) { return folders.applicationData() + "/AgentTools"; }

// Joins three parts behind one interface: the version store for what is installed, the release
// service for feed and download, and a package installer made for each install. The feed address
// and the downloaded path are not kept here; the caller carries them from one call to the next.
class LiveAgentToolsBackend final : public AgentToolsBackend {
public:
    // Members initialise in their declared order, so m_client has to stay ahead of m_release: the
    // parameter has been moved from by then, and the release service is built from *m_client. A
    // null client is therefore not accepted.
    LiveAgentToolsBackend(std::shared_ptr<platform::HttpClient> client, const LiveServiceOptions& options,
                          const platform::UserFolders& folders)
        : m_client(std::move(client)),
          m_store(agentToolsRoot(folders), options.homePath),
          m_bundle(options.bundle),
          m_release(*m_client, kAgentToolsMaximumArchiveBytes, updates::temporaryFolder(platform::processEnvironment())),
          m_installerConfiguration(options.agentToolsInstaller),
          m_home(options.homePath) {}

    updates::AgentToolsInstallationState inspect() const override { return m_store.inspect(); }
    updates::AgentToolsPathLinkStatus pathLinkStatus() const override { return m_store.pathLinkStatus(); }
    platform::Result<updates::AgentToolsPathLinkResult> installPathLink() const override { return m_store.installPathLink(); }
    platform::Status removePathLink() const override { return m_store.removePathLink(); }
    platform::Status removeStore() const override { return m_store.remove(); }
    std::string rootPath() const override { return m_store.rootPath(); }
    // The process environment is passed along with the bundle on each call, so the answer is not
    // cached here. No value means there is no feed to ask.
    std::optional<std::string> feedURL() const override {
        return updates::AgentToolsConfiguration::feedURL(m_bundle, platform::processEnvironment());
    }
    platform::Result<updates::AgentToolsRelease> fetchLatest(const std::string& feed) const override {
        return m_release.fetchLatest(feed);
    }
    platform::Result<std::string> download(const updates::AgentToolsRelease& release) const override {
        return m_release.download(release);
    }
    platform::Result<updates::AgentToolsInstallation> install(const std::string& archivePath,
                                                             const std::optional<updates::AgentToolsManifest>& expected,
                                                             const std::optional<std::string>& sha) const override {
        // Each install gets a fresh store with the same root.
        const updates::AgentToolsPackageInstaller installer(updates::AgentToolsVersionStore(m_store.rootPath(), m_home),
                                                            m_installerConfiguration);
        return installer.install(archivePath, expected, sha);
    }
    // Works by folder handle and entry name: for /tmp/x/tool.zip it opens /tmp/x and then looks up
    // tool.zip in it. A folder that cannot be opened or an entry that is already gone ends the
    // call quietly, as there is no result to report.
    void discardDownload(const std::string& path) const override {
        auto folder = platform::SafeFs::openRoot(platform::parentPath(path));
        if (!folder) return;
        const std::string name(platform::lastPathComponent(path));
        // The stamp describes the entry as it was just found, and remove() takes it so that the
        // removal concerns that entry and not merely the name.
        if (auto stamp = platform::SafeFs::statEntry(folder.value().get(), name)) {
            // A download left behind lies in the temporary folder, which the system empties.
            (void)platform::SafeFs::remove(folder.value().get(), name, stamp.value());
        }
    }

private:
    // Keeps the client alive at least as long as m_release: members are destroyed in reverse
    // order, so the release service goes first.
    std::shared_ptr<platform::HttpClient> m_client;
    updates::AgentToolsVersionStore m_store;
    updates::BundleInfo m_bundle;
    updates::AgentToolsReleaseService m_release;
    updates::AgentToolsPackageInstaller::Configuration m_installerConfiguration;
    std::string m_home;
};

// Adapts the updater to the model's interface. Looking up the latest release needs no state
// between calls, while download, cancel and install all go to the one m_installer, which carries
// the progress reported to the observer.
class LiveUpdateChannel final : public UpdateChannel {
public:
    LiveUpdateChannel(std::shared_ptr<platform::HttpClient> client, const LiveServiceOptions& options)
        : m_client(std::move(client)), m_bundle(options.bundle), m_installer(*m_client, options.updateInstaller) {}

    std::optional<std::string> feedURL() const override {
        return updates::UpdateConfiguration::feedURL(m_bundle, platform::processEnvironment());
    }
    // A bundle without a version counts as "0", so callers always have a string to compare; a
    // missing build number stays empty instead.
    std::string runningVersion() const override { return m_bundle.value("CFBundleShortVersionString").value_or("0"); }
    std::optional<std::string> runningBuild() const override { return m_bundle.value("CFBundleVersion"); }
    platform::Result<updates::UpdateInfo> fetchLatest(const std::string& feed) const override {
        // The service is a temporary made for this one request; just the HTTP client outlives it.
        return updates::UpdateService(*m_client).fetchLatest(feed);
    }
    void setOnStateChanged(std::function<void(const updates::UpdateInstallerState&)> observer) override {
        m_installer.setOnStateChanged(std::move(observer));
    }
    void download(const std::string& url, const std::optional<std::string>& sha256, const std::string& version) override {
        m_installer.download(url, sha256, version);
    }
    void cancel() override { m_installer.cancel(); }
    void performInstallAndRelaunch() override { m_installer.performInstallAndRelaunch(); }

private:
    std::shared_ptr<platform::HttpClient> m_client;
    updates::BundleInfo m_bundle;
    // Built from *m_client, so it must stay declared after m_client, both for initialisation and
    // so that it is destroyed before the client.
    updates::UpdateInstaller m_installer;
};

// Fills empty folder options from the run's home, not from the process's HOME: with homePath
// /home/u and an empty cacheHome the cache folder is /home/u/.cache. homePath itself has no
// fallback.
platform::UserFolders liveUserFolders(const LiveServiceOptions& options) {
    platform::UserFolders folders;
    folders.home = options.homePath;
    folders.dataHome = options.dataHome.empty() ? options.homePath + "/.local/share" : options.dataHome;
    folders.configHome = options.configHome.empty() ? options.homePath + "/.config" : options.configHome;
    folders.cacheHome = options.cacheHome.empty() ? options.homePath + "/.cache" : options.cacheHome;
    return folders;
}

// The one home layout of this run, from the given folders (and the user-dirs file of their
// configuration folder): every scan, executor, protection check and host service takes it.
std::shared_ptr<const platform::HomeLayout> liveHomeLayout(const platform::UserFolders& folders) {
    // The state folder is the process's own only when the run's home is the process's home.
    const platform::Environment process = platform::processEnvironment();
    // Both sides are standardised first so that two spellings of one path compare equal. With
    // HOME=/home/u and a run home of /tmp/t this is false, and the process's state folder is left
    // out of the layout.
    const bool ownHome = platform::standardizePath(process("HOME").value_or(std::string())) ==
                         platform::standardizePath(folders.home);
    // Stands in for the environment lookup: the layout sees the run's folders under the usual
    // variable names. A name not listed here reads as unset, even if the process has it, so a new
    // variable the layout should honour must be added to this list.
    auto layout = platform::HomeLayout::forThisMachine([&](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME") return folders.home;
        if (name == "XDG_DATA_HOME") return folders.dataHome;
        if (name == "XDG_CONFIG_HOME") return folders.configHome;
        if (name == "XDG_CACHE_HOME") return folders.cacheHome;
        if (name == "XDG_STATE_HOME" && ownHome) return process(name);
        return std::nullopt;
    });
    // If the machine's layout cannot be made, the fallback is built from the home path alone;
    // separately chosen data, configuration or cache folders are not passed to it.
    return std::make_shared<const platform::HomeLayout>(layout ? std::move(layout).value()
                                                               : platform::HomeLayout::forHome(folders.home));
}

// Called once for the host's removals and once for the engine, giving two separate objects with
// the same data folder and user id. The id is the real one of the process, not the effective one.
std::shared_ptr<platform::FreedesktopTrash> liveTrash(const platform::UserFolders& folders) {
    platform::FreedesktopTrashOptions trashOptions;
    trashOptions.dataHome = folders.dataHome;
    trashOptions.uid = platform::currentProcess().realUid;
    return std::make_shared<platform::FreedesktopTrash>(trashOptions);
}

// The removal environment of these folders: plans sealed in the application's data folder,
// the home trash of the data folder, live free-space samples, the application's settings and
// the run's layout.
pluginhost::HostTrashEnvironment liveTrashEnvironment(const platform::UserFolders& folders,
                                                      std::shared_ptr<const platform::HomeLayout> layout,
                                                      std::shared_ptr<const platform::SettingsStore> defaults,
                                                      std::shared_ptr<const pluginhost::RemovalRoutes> routes) {
    pluginhost::HostTrashEnvironment environment;
    environment.home = folders.home;
    // liveEngine takes its plan root from the same forUser(folders) call. Keep the two in step, or
    // the host and the engine would look for plans in different folders.
    environment.planStore = std::make_shared<const cleanup::CleanupPlanStore>(cleanup::CleanupPlanStore::forUser(folders));
    environment.trash = liveTrash(folders);
    environment.capacity = std::make_shared<const scan::LocalVolumeCapacitySampler>();
    environment.defaults = std::move(defaults);
    environment.layout = std::move(layout);
    // Given the run's data folder, so it follows a dataHome set in the options.
    environment.flatpak = std::make_shared<const apppreviews::FlatpakUninstaller>(
        apppreviews::FlatpakUninstaller::forUser(folders.dataHome));
    environment.routes = std::move(routes);
    return environment;
}

// The engine's live operations over the same folders and layout as the host's services.
engine::SorviEngineDependencies liveEngine(const platform::UserFolders& folders,
                                           std::shared_ptr<const platform::HomeLayout> layout,
                                           std::shared_ptr<const engine::AppScanOperations> scans) {
    engine::LiveEngineEnvironment environment;
    environment.home = folders.home;
    // The engine takes the root path where the host takes a store object; both come from the same
    // folders.
    environment.planStoreRoot = cleanup::CleanupPlanStore::forUser(folders).rootPath();
    environment.trash = liveTrash(folders);
    environment.layout = std::move(layout);
    environment.scans = std::move(scans);
    return engine::liveEngineDependencies(std::move(environment));
}

// Whether a window of the application is on screen: shown and not minimised. Dialogs and
// other windows that belong to a parent window do not count. Without a QGuiApplication
// there is no window, so the answer is no.
bool anyApplicationWindowShown() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [](const QWindow* window) {
        return window->transientParent() == nullptr && window->isVisible() &&
               window->visibility() != QWindow::Minimized;
    });
}

// qobject_cast gives null both when there is no application object and when it is a plain
// QCoreApplication, so in either case the answer is no and applicationState() is not asked.
bool applicationIsActive() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
           QGuiApplication::applicationState() == Qt::ApplicationActive;
}

}  // namespace

// Order matters in the first half: the folders come before the layout, and both before the engine
// and the removal environment. Call it on the main thread, since the notifier made here is a
// QObject that belongs to the calling thread.
AppModelServices makeLiveServices(const LiveServiceOptions& options) {
    AppModelServices services;
    services.defaults = options.defaults;
    services.homePath = options.homePath;
    services.now = [] { return std::chrono::system_clock::now(); };
    // Stored as a function, not as a result, so each use sees the windows as they are then.
    services.isMainWindowVisible = anyApplicationWindowShown;
    services.isApplicationActive = applicationIsActive;
    const platform::UserFolders folders = liveUserFolders(options);
    const std::shared_ptr<const platform::HomeLayout> layout = liveHomeLayout(folders);
    services.windowBackgroundFolder = kit::WindowBackgroundStore::defaultFolder(folders.dataHome);
    services.applicationDataFolder = folders.applicationData();
    // The closures below outlive this call, so they capture their own copies of the paths and not
    // the options reference.
    const std::string cleanupHistory = options.cleanupHistoryPath;
    const std::string storageHistory = options.storageHistoryPath;
    // Opens a store and loads it on each call, so the answer is not a snapshot from startup. The
    // list has one entry per event: an owner with two cleanups appears twice.
    services.historyTraces.cleanupEventOwners = [cleanupHistory] {
        std::vector<std::string> owners;
        for (const auto& event : cleanup::CleanupHistoryStore(cleanupHistory).load()) owners.push_back(event.ownerID());
        return owners;
    };
    services.historyTraces.hasStorageSnapshots = [storageHistory] {
        return !status::StorageHistoryStore(storageHistory).load().empty();
    };
    const std::string home = options.homePath;
    services.homeCapacity = [home] { return status::HomeVolume::capacity(home); };
    // One table for both the service set and the status collector.
    auto table = std::make_shared<platform::LinuxProcessTable>();
    services.processTable = table;
    // The first number is the count of jobs run at once, the second the cancel grace in seconds.
    // The layout is passed as a shared pointer, so the engine and the removal environment hold the
    // same object.
    auto engine = std::make_shared<engine::SorviEngine>(engine::SorviEngineConfiguration(2, 2.0),
                                                        liveEngine(folders, layout, options.scans));
    // The collector starts its jobs on the same engine that services.engine exposes, so status
    // jobs and scans share its job limit.
    services.statusCollector = std::make_shared<EngineStatusCollector>(engine, table, home);
    services.engine = engine;
    services.cleanupHistory = std::make_shared<cleanup::CleanupHistoryStore>(options.cleanupHistoryPath);
    services.trashEnvironment = liveTrashEnvironment(folders, layout, options.defaults, options.routes);
    // The features' system operations, with these folders and the application's settings.
    services.system = std::make_shared<pluginhost::HostSystem>(options.systemOperations, folders, options.defaults);
    // Made without a parent because the shared pointer owns it; a QObject parent would delete it a
    // second time.
    services.notifier = std::make_shared<FreedesktopNotifier>();
    services.clipboard = std::make_shared<GuiClipboard>();
    // Both users below hold a share of this client, so it lives until the last of them is gone.
    auto client = std::make_shared<platform::HttpClient>(platform::HttpClientOptions{});
    services.updates = std::make_shared<LiveUpdateChannel>(client, options);
    services.agentTools = std::make_shared<LiveAgentToolsBackend>(client, options, folders);
    return services;
}

}  // namespace sorvi::appmodel
