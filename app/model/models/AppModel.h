#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/models/AppModelServices.h"
#include "app/model/rules/BuiltInCatalogue.h"
#include "app/model/rules/ShellSelection.h"
#include "app/model/rules/UpdateActions.h"
#include "core/scan-model/AppLocalization.h"
#include "plugin-host/DiskSpaceMonitor.h"
#include "plugin-host/PluginRegistry.h"
#include "plugin-host/SystemStatusMonitor.h"
#include "plugin-host/TaskCoordinator.h"

namespace sorvi::appmodel {

// The application's one observable model: navigation between pages, the installed plugins,
// the status line, the live system status, low-space alerts, force quit, the window
// background, the self-updater and the command-line tool. Main thread only; work that blocks
// (status collections, volume readings, network, verification) runs on pool threads and its
// results are applied here on the main thread. Texts are chosen in the interface language at
// the moment they are set.
class AppModel : public QObject {
    Q_OBJECT

    // Navigation: "overview", "market", "settings" or "plugin:<id>".
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    // "upgradeNotice", "none" or "choosing"; the upgrade notice's kept plugins beside it.
    Q_PROPERTY(QString onboardingPhase READ onboardingPhase NOTIFY onboardingPhaseChanged)
    Q_PROPERTY(QStringList upgradeNoticeKept READ upgradeNoticeKept NOTIFY onboardingPhaseChanged)
    Q_PROPERTY(QString installPrompt READ installPrompt WRITE setInstallPrompt NOTIFY installPromptChanged)
    Q_PROPERTY(QString marketDetail READ marketDetail WRITE setMarketDetail NOTIFY marketDetailChanged)
    Q_PROPERTY(QVariantList pagePlugins READ pagePlugins NOTIFY pluginsChanged)
    // Every registered plugin in market order: {id, name, summary, icon, category (raw),
    // hasPage, recommended, installed, disclosure: {reads, changes (raw), background,
    // storedData, network}}; disclosure texts are {zh, en}, the others in the interface language.
    Q_PROPERTY(QVariantList marketPlugins READ marketPlugins NOTIFY pluginsChanged)
    Q_PROPERTY(QStringList installedPlugins READ installedPlugins NOTIFY pluginsChanged)

    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY statusLineChanged)
    Q_PROPERTY(QString statusDetail READ statusDetail NOTIFY statusLineChanged)
    Q_PROPERTY(bool hasStatusReport READ hasStatusReport NOTIFY statusReportChanged)
    Q_PROPERTY(int processUsageCount READ processUsageCount NOTIFY processUsageChanged)
    Q_PROPERTY(bool isRefreshingStatus READ isRefreshingStatus NOTIFY isRefreshingStatusChanged)
    Q_PROPERTY(bool isLiveStatusActive READ isLiveStatusActive NOTIFY isLiveStatusActiveChanged)

    Q_PROPERTY(QString lowSpaceBannerDetail READ lowSpaceBannerDetail NOTIFY lowSpaceBannerDetailChanged)
    Q_PROPERTY(bool hasLowSpaceBanner READ hasLowSpaceBanner NOTIFY lowSpaceBannerDetailChanged)
    Q_PROPERTY(QString lowSpaceNotificationPermission READ lowSpaceNotificationPermission WRITE
                   setLowSpaceNotificationPermission NOTIFY lowSpaceNotificationPermissionChanged)
    Q_PROPERTY(bool lowSpaceAlertsEnabled READ lowSpaceAlertsEnabled NOTIFY settingsChanged)
    Q_PROPERTY(qint64 lowSpaceThresholdBytes READ lowSpaceThresholdBytes WRITE setLowSpaceThresholdBytes NOTIFY
                   settingsChanged)

    Q_PROPERTY(bool showingCleanProtectionSheet READ showingCleanProtectionSheet WRITE setShowingCleanProtectionSheet
                   NOTIFY showingCleanProtectionSheetChanged)
    // The window's alert: shown while one is present, even with an empty message.
    Q_PROPERTY(QString alertMessage READ alertMessage WRITE setAlertMessage NOTIFY alertMessageChanged)
    Q_PROPERTY(bool hasAlertMessage READ hasAlertMessage NOTIFY alertMessageChanged)

    Q_PROPERTY(bool showHealthAura READ showHealthAura WRITE setShowHealthAura NOTIFY settingsChanged)
    Q_PROPERTY(QString cleanupDestinationRaw READ cleanupDestinationRaw WRITE setCleanupDestinationRaw NOTIFY
                   settingsChanged)
    Q_PROPERTY(bool agentToolsSnippetAllowsCleanup READ agentToolsSnippetAllowsCleanup WRITE
                   setAgentToolsSnippetAllowsCleanup NOTIFY settingsChanged)
    Q_PROPERTY(QString customWindowBackgroundPath READ customWindowBackgroundPath NOTIFY windowBackgroundChanged)
    Q_PROPERTY(QUrl customWindowBackgroundURL READ customWindowBackgroundURL NOTIFY windowBackgroundChanged)
    Q_PROPERTY(bool hasCustomWindowBackground READ hasCustomWindowBackground NOTIFY windowBackgroundChanged)
    Q_PROPERTY(int windowBackgroundRevision READ windowBackgroundRevision NOTIFY windowBackgroundChanged)

    Q_PROPERTY(bool isCheckingForUpdates READ isCheckingForUpdates NOTIFY updateStateChanged)
    Q_PROPERTY(QString updateStatusDetail READ updateStatusDetail NOTIFY updateStateChanged)
    Q_PROPERTY(QString latestUpdateVersionText READ latestUpdateVersionText NOTIFY updateStateChanged)
    Q_PROPERTY(QString updateDownloadURL READ updateDownloadURL NOTIFY updateStateChanged)
    Q_PROPERTY(bool hasUpdateDownloadURL READ hasUpdateDownloadURL NOTIFY updateStateChanged)
    // "idle", "downloading", "readyToInstall", "installing" or "failed".
    Q_PROPERTY(QString updateInstallerState READ updateInstallerState NOTIFY updateStateChanged)
    Q_PROPERTY(double updateProgress READ updateProgress NOTIFY updateStateChanged)
    Q_PROPERTY(QString updateFailureMessage READ updateFailureMessage NOTIFY updateStateChanged)
    Q_PROPERTY(bool showingUpdateSheet READ showingUpdateSheet WRITE setShowingUpdateSheet NOTIFY updateStateChanged)
    Q_PROPERTY(bool isUpdateFeedConfigured READ isUpdateFeedConfigured CONSTANT)
    // What the update-progress sheet shows in the current language: {indicator ("none",
    // "spinner", "symbol"), symbol, symbolRole, heading, detail, showsProgress, progress,
    // percentText, buttons: [{action, title, prominent}]}.
    Q_PROPERTY(QVariantMap updateSheet READ updateSheet NOTIFY updateStateChanged)

    // "installed", "damaged" or "notInstalled"; the stage "downloading", "validating",
    // "removing" or "" when none; the link "missing", "linked" or "conflict".
    Q_PROPERTY(QString agentToolsInstallation READ agentToolsInstallation NOTIFY agentToolsChanged)
    Q_PROPERTY(QString agentToolsInstalledVersion READ agentToolsInstalledVersion NOTIFY agentToolsChanged)
    // The installed command's path ("" unless installed), shown by the settings page.
    Q_PROPERTY(QString agentToolsExecutablePath READ agentToolsExecutablePath NOTIFY agentToolsChanged)
    Q_PROPERTY(QString agentToolsStage READ agentToolsStage NOTIFY agentToolsChanged)
    Q_PROPERTY(QString agentToolsStatusDetail READ agentToolsStatusDetail NOTIFY agentToolsChanged)
    Q_PROPERTY(QString agentToolsPathLink READ agentToolsPathLink NOTIFY agentToolsChanged)
    // The offered release's version ("" when none).
    Q_PROPERTY(QString agentToolsAvailableUpdate READ agentToolsAvailableUpdate NOTIFY agentToolsChanged)

    Q_PROPERTY(bool canCancelRunningTask READ canCancelRunningTask NOTIFY taskStateChanged)
    Q_PROPERTY(QString currentPageActionTitle READ currentPageActionTitle NOTIFY selectionChanged)
    Q_PROPERTY(QString currentPageActionSymbol READ currentPageActionSymbol NOTIFY selectionChanged)
    Q_PROPERTY(bool currentPageActionEnabled READ currentPageActionEnabled NOTIFY currentPageActionChanged)
    // The identifier of the plugin whose task runs, "" while none runs.
    Q_PROPERTY(QString runningPluginId READ runningPluginId NOTIFY taskStateChanged)
    // The status report's health score (0 to 100), undefined without a report or score.
    Q_PROPERTY(QVariant healthScore READ healthScore NOTIFY statusReportChanged)
    // The problem the selected plugin's task reported, in the interface language ("" when none).
    Q_PROPERTY(QString currentPageProblem READ currentPageProblem NOTIFY currentPageProblemChanged)
    // The user's home folder (what the protection list's paths are shown against).
    Q_PROPERTY(QString homePath READ homePath CONSTANT)
    Q_PROPERTY(bool hasCurrentPageProblem READ hasCurrentPageProblem NOTIFY currentPageProblemChanged)

public:
    enum class OnboardingPhase { UpgradeNotice, None, Choosing };

    // Builds the install state (reads and may write the settings). The settings migration
    // (migrateLegacySettingsKeys) must have run on the same store before.
    explicit AppModel(AppModelServices services, QObject* parent = nullptr);
    ~AppModel() override;

    // Navigation.
    [[nodiscard]] QString selection() const;
    void setSelection(const QString& text);
    [[nodiscard]] const ShellSelection& shellSelection() const noexcept { return m_selection; }
    void open(const ShellSelection& selection);
    Q_INVOKABLE void open(const QString& selectionText);
    Q_INVOKABLE QString pageTitle(const QString& selectionText) const;
    [[nodiscard]] QString pageTitle(const ShellSelection& selection) const;

    [[nodiscard]] OnboardingPhase phase() const noexcept { return m_phase; }
    [[nodiscard]] QString onboardingPhase() const;
    [[nodiscard]] QStringList upgradeNoticeKept() const;
    [[nodiscard]] QString installPrompt() const { return m_installPrompt; }
    void setInstallPrompt(const QString& id);
    [[nodiscard]] QString marketDetail() const { return m_marketDetail; }
    void setMarketDetail(const QString& id);

    // Plugins.
    [[nodiscard]] QVariantList pagePlugins() const;
    [[nodiscard]] QVariantList marketPlugins() const;
    [[nodiscard]] QStringList installedPlugins() const;
    [[nodiscard]] bool isInstalled(const std::string& id) const;
    [[nodiscard]] pluginhost::PluginRegistry& pluginRegistry() noexcept { return *m_registry; }
    // Built on first use.
    [[nodiscard]] pluginhost::TaskCoordinator& taskCoordinator();
    // The two services the features read free space and the system status from; the model
    // publishes into them and answers their refresh requests.
    [[nodiscard]] const std::shared_ptr<pluginhost::DiskSpaceMonitor>& diskSpaceMonitor() const noexcept { return m_diskSpace; }
    [[nodiscard]] const std::shared_ptr<pluginhost::SystemStatusMonitor>& systemStatusMonitor() const noexcept {
        return m_systemStatus;
    }
    Q_INVOKABLE bool installPlugin(const QString& id);
    // Accepts only a permutation of the installed page plugins; anything else is refused.
    Q_INVOKABLE bool movePagePlugins(const QStringList& order);
    Q_INVOKABLE bool uninstallPlugin(const QString& id, bool deleteData);
    Q_INVOKABLE void completeOnboarding(const QStringList& selected);
    Q_INVOKABLE void dismissUpgradeNotice();

    // Status line and live status.
    [[nodiscard]] QString statusTitle() const { return m_statusTitle; }
    [[nodiscard]] QString statusDetail() const { return m_statusDetail; }
    [[nodiscard]] bool hasStatusReport() const { return m_statusReport.has_value(); }
    [[nodiscard]] const std::optional<status::SystemReport>& statusReport() const noexcept { return m_statusReport; }
    [[nodiscard]] const std::vector<status::SystemReport::ProcessInfo>& processUsage() const noexcept {
        return m_processUsage;
    }
    [[nodiscard]] int processUsageCount() const { return static_cast<int>(m_processUsage.size()); }
    // The start time each listed pid had when it was listed (what lets a row be ended).
    [[nodiscard]] const std::map<std::int64_t, std::uint64_t>& processStartTicks() const noexcept { return m_startTicks; }
    [[nodiscard]] bool isRefreshingStatus() const { return m_isRefreshingStatus; }
    [[nodiscard]] bool isLiveStatusActive() const { return m_isLiveStatusActive; }

    // The window's launch work, in order: startApp, setReadyStatus, dropMissingWindowBackground,
    // warmUpStatus, checkForUpdates(silent), refreshAgentToolsState.
    Q_INVOKABLE void launch();
    Q_INVOKABLE void startApp();
    Q_INVOKABLE void setReadyStatus();
    // `done` runs once the first picture is complete (or the collection failed).
    void warmUpStatus(std::function<void()> done = {});
    Q_INVOKABLE void refreshSystemStatus(bool userInitiated);
    void refreshSystemStatus(bool userInitiated, std::function<void()> done);
    // The overview page's task: starts when the page is shown, cancelled when it goes.
    Q_INVOKABLE void runLiveStatus();
    Q_INVOKABLE void cancelLiveStatus();

    // Low space.
    [[nodiscard]] QString lowSpaceBannerDetail() const { return m_lowSpaceBanner.value_or(QString()); }
    [[nodiscard]] bool hasLowSpaceBanner() const { return m_lowSpaceBanner.has_value(); }
    [[nodiscard]] QString lowSpaceNotificationPermission() const;
    void setLowSpaceNotificationPermission(const QString& permission);
    [[nodiscard]] bool lowSpaceAlertsEnabled() const;
    [[nodiscard]] qint64 lowSpaceThresholdBytes() const;
    void setLowSpaceThresholdBytes(qint64 bytes);
    Q_INVOKABLE void setLowSpaceAlertsEnabled(bool enabled);
    Q_INVOKABLE void refreshNotificationPermission();
    void sampleDiskSpace(std::function<void()> done = {});

    // Force quit of a listed row (by pid).
    Q_INVOKABLE void forceQuitProcess(qint64 pid, bool force);

    // Window-level state.
    [[nodiscard]] bool showingCleanProtectionSheet() const { return m_showingCleanProtectionSheet; }
    void setShowingCleanProtectionSheet(bool showing);
    [[nodiscard]] QString alertMessage() const { return m_alertMessage.value_or(QString()); }
    [[nodiscard]] bool hasAlertMessage() const { return m_alertMessage.has_value(); }
    // Raises the alert with this message, an empty one included.
    void setAlertMessage(const QString& message);
    // The alert's dismissal (its button or any other): no alert is present afterwards.
    Q_INVOKABLE void dismissAlert();

    // Stored settings.
    [[nodiscard]] bool showHealthAura() const;
    void setShowHealthAura(bool show);
    [[nodiscard]] QString cleanupDestinationRaw() const;
    void setCleanupDestinationRaw(const QString& raw);
    [[nodiscard]] bool agentToolsSnippetAllowsCleanup() const;
    void setAgentToolsSnippetAllowsCleanup(bool allows);

    // Window background.
    [[nodiscard]] QString customWindowBackgroundPath() const;
    [[nodiscard]] QUrl customWindowBackgroundURL() const;
    [[nodiscard]] bool hasCustomWindowBackground() const;
    [[nodiscard]] int windowBackgroundRevision() const { return m_windowBackgroundRevision; }
    // The file the user picked in the window's file dialog.
    Q_INVOKABLE void chooseWindowBackground(const QUrl& picture);
    Q_INVOKABLE void clearWindowBackground();
    Q_INVOKABLE void dropMissingWindowBackground();

    // Updates.
    [[nodiscard]] bool isCheckingForUpdates() const { return m_updates.state().isChecking; }
    [[nodiscard]] QString updateStatusDetail() const;
    [[nodiscard]] QString latestUpdateVersionText() const;
    [[nodiscard]] QString updateDownloadURL() const;
    [[nodiscard]] bool hasUpdateDownloadURL() const { return m_updates.state().downloadURL.has_value(); }
    [[nodiscard]] QString updateInstallerState() const;
    [[nodiscard]] double updateProgress() const { return m_updates.state().installer.progress; }
    [[nodiscard]] QString updateFailureMessage() const;
    [[nodiscard]] bool showingUpdateSheet() const { return m_updates.state().showingSheet; }
    void setShowingUpdateSheet(bool showing);
    [[nodiscard]] bool isUpdateFeedConfigured() const;
    Q_INVOKABLE void checkForUpdates(bool silent);
    void checkForUpdates(bool silent, std::function<void()> done);
    Q_INVOKABLE void downloadAndInstallUpdate();
    Q_INVOKABLE void cancelUpdateDownload();
    Q_INVOKABLE void closeUpdateSheetAfterFailure();
    Q_INVOKABLE void installUpdateAndRelaunch();
    [[nodiscard]] QVariantMap updateSheet() const;
    // Runs an update-sheet button by its action name ("cancel", "later", "restartAndInstall",
    // "close", "retry"); an unknown name does nothing.
    Q_INVOKABLE void runUpdateSheetAction(const QString& action);

    // Command-line tool.
    [[nodiscard]] QString agentToolsInstallation() const;
    [[nodiscard]] QString agentToolsInstalledVersion() const;
    [[nodiscard]] QString agentToolsExecutablePath() const;
    [[nodiscard]] QString agentToolsStage() const;
    [[nodiscard]] QString agentToolsStatusDetail() const;
    [[nodiscard]] QString agentToolsPathLink() const;
    [[nodiscard]] QString agentToolsAvailableUpdate() const;
    Q_INVOKABLE void refreshAgentToolsState();
    Q_INVOKABLE void checkForAgentToolsUpdate();
    void checkForAgentToolsUpdate(std::function<void()> done);
    Q_INVOKABLE void installAgentTools();
    void installAgentTools(std::function<void()> done);
    Q_INVOKABLE void installAgentToolsFromDiskImage(const QUrl& package);
    void installAgentToolsFromDiskImage(const QUrl& package, std::function<void()> done);
    Q_INVOKABLE void removeAgentTools();
    Q_INVOKABLE void linkAgentToolsCommand();
    Q_INVOKABLE void unlinkAgentToolsCommand();
    // "cursor", "codex" or "claudeCode".
    Q_INVOKABLE void copyAgentConfig(const QString& host);

    // Menu commands.
    [[nodiscard]] bool canCancelRunningTask() const;
    [[nodiscard]] QString currentPageActionTitle() const;
    [[nodiscard]] QString currentPageActionSymbol() const;
    Q_INVOKABLE bool performCurrentPageAction();
    [[nodiscard]] bool currentPageActionEnabled() const;
    [[nodiscard]] QString runningPluginId() const;
    // Asks the running task to stop when it can be cancelled; the run ends when the task does.
    Q_INVOKABLE void cancelRunningTask();

    // The installed plugin's page as {"component": url, "model": object}; empty when the plugin
    // is not installed or has no instance to give a page.
    Q_INVOKABLE QVariantMap pluginPage(const QString& id);
    // The settings view an installed plugin offers as {"component": url, "model": object};
    // nothing when the plugin is not installed, has no instance or offers no settings. Made
    // once per installed instance and dropped when the plugin is removed.
    Q_INVOKABLE QVariant pluginSettingsSection(const QString& id);
    [[nodiscard]] QString homePath() const { return QString::fromStdString(m_services.homePath); }
    [[nodiscard]] QString currentPageProblem() const;
    [[nodiscard]] bool hasCurrentPageProblem() const;
    // Clears the problem in the selected plugin's task status.
    Q_INVOKABLE void dismissCurrentPageProblem();
    [[nodiscard]] QVariant healthScore() const;

    Q_INVOKABLE static void openURLInWorkspace(const QString& url);

    [[nodiscard]] QString text(const scan::LocalizedText& localized) const;

Q_SIGNALS:
    void selectionChanged();
    void onboardingPhaseChanged();
    void installPromptChanged();
    void marketDetailChanged();
    void pluginsChanged();
    void statusLineChanged();
    void statusReportChanged();
    void processUsageChanged();
    void isRefreshingStatusChanged();
    void isLiveStatusActiveChanged();
    void lowSpaceBannerDetailChanged();
    void lowSpaceNotificationPermissionChanged();
    void showingCleanProtectionSheetChanged();
    void alertMessageChanged();
    void settingsChanged();
    void windowBackgroundChanged();
    void updateStateChanged();
    void agentToolsChanged();
    void taskStateChanged();
    void currentPageActionChanged();
    void currentPageProblemChanged();
    // A disk-space sample for the features (available, total; total 0 when unknown).
    void diskSpaceSampled(qint64 availableBytes, qint64 totalBytes);
    // The status sample for the features: the current report and the low-space flag.
    void systemStatusPublished(bool isLowSpace);
    // The updater's relaunch script runs: the application quits through its normal path.
    void quitRequested();

private:
    struct PrimeWaiters;

    void setStatusLine(const scan::LocalizedText& title, const scan::LocalizedText& detail);
    void setRefreshing(bool refreshing);
    void setLowSpaceBanner(std::optional<QString> banner);
    void publishCurrentStatus();
    void evaluateLowSpace(std::optional<std::int64_t> availableBytes);
    void runLowSpaceCycle();
    void primeStatusSnapshot(std::function<void()> done);
    void loadSystemStatus(bool userInitiated, std::function<void()> done);
    void applyCollection(const StatusCollection& collection, bool replaceEmptyProcesses);
    void liveTick();
    void scheduleLiveTick();
    void deletePluginData(const pluginkit::PluginMetadata& metadata);
    [[nodiscard]] std::shared_ptr<pluginkit::PluginContext> makePluginContext(const pluginkit::PluginMetadata& metadata);
    [[nodiscard]] std::string applicationDataFolder() const;
    [[nodiscard]] std::shared_ptr<const cleanup::CleanupHistoryStore> cleanupHistory();
    [[nodiscard]] pluginhost::HostTrashEnvironment trashEnvironment();
    void coordinatorChanged();
    // Follows the task status of the selected plugin, for its page problem.
    void watchSelectedPluginStatus();
    [[nodiscard]] std::vector<std::string> installedIds() const;
    void applyInstallerReport(const updates::UpdateInstallerState& state);
    [[nodiscard]] TaskActivity taskActivity() const;
    [[nodiscard]] std::optional<scan::LocalizedText> pageActionTitle() const;

    AppModelServices m_services;
    std::vector<std::string> m_marketOrder;
    bool m_hasPluginFactories = false;
    std::shared_ptr<pluginhost::DiskSpaceMonitor> m_diskSpace = std::make_shared<pluginhost::DiskSpaceMonitor>();
    std::shared_ptr<pluginhost::SystemStatusMonitor> m_systemStatus = std::make_shared<pluginhost::SystemStatusMonitor>();
    // The plugins registered with a factory (the rest are catalogue entries without one).
    std::set<std::string> m_factoryIds;
    std::unique_ptr<pluginhost::PluginRegistry> m_registry;
    std::unique_ptr<pluginhost::TaskCoordinator> m_coordinator;
    std::map<std::string, bool> m_taskCancellability;
    // The selected plugin's task status (owned by the coordinator), or nullptr.
    pluginkit::PluginTaskStatus* m_selectedStatus = nullptr;
    // The settings views made so far, by plugin (nothing: the plugin offers none).
    std::map<std::string, std::optional<pluginkit::PluginPage>> m_settingsSections;
    QMetaObject::Connection m_selectedStatusConnection;

    ShellSelection m_selection = ShellSelection::overview();
    OnboardingPhase m_phase = OnboardingPhase::None;
    std::set<std::string> m_upgradeKept;
    QString m_installPrompt;
    QString m_marketDetail;

    QString m_statusTitle;
    QString m_statusDetail;
    std::optional<status::SystemReport> m_statusReport;
    std::vector<status::SystemReport::ProcessInfo> m_processUsage;
    std::map<std::int64_t, std::uint64_t> m_startTicks;
    bool m_isRefreshingStatus = false;
    bool m_isLiveStatusActive = false;
    bool m_primingInFlight = false;
    std::vector<std::function<void()>> m_primeWaiters;
    QTimer m_liveTimer;

    std::optional<QString> m_lowSpaceBanner;
    DesktopNotifier::Permission m_permission = DesktopNotifier::Permission::Unknown;
    bool m_started = false;
    QTimer m_lowSpaceTimer;

    bool m_showingCleanProtectionSheet = false;
    std::optional<QString> m_alertMessage;
    int m_windowBackgroundRevision = 0;

    UpdateActions m_updates;
    std::unique_ptr<AgentToolsActions> m_agentTools;

    // Guards callbacks that outlive the model (pool threads, the installer's observer).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace sorvi::appmodel
