#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/models/AppModelServices.h"
#include "app/model/rules/ShellSelection.h"
#include "core/scan-model/AppLocalization.h"
#include "plugin-host/DiskSpaceMonitor.h"
#include "plugin-host/PluginRegistry.h"
#include "plugin-host/SystemStatusMonitor.h"
#include "plugin-host/TaskCoordinator.h"

namespace sorvi::appmodel {

// Navigation between pages and the installed plugins: the selection, first-run and upgrade
// onboarding, the market's install prompt and detail, the plugin registry with each plugin's
// context, the running task and the menu's page action, and the selected page's problem.
// Main thread only.
class AppNavigation : public QObject {
    Q_OBJECT

    // "overview", "market", "settings" or "plugin:<id>".
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    // "upgradeNotice", "none" or "choosing"; the upgrade notice's kept plugins beside it.
    Q_PROPERTY(QString onboardingPhase READ onboardingPhase NOTIFY onboardingPhaseChanged)
    Q_PROPERTY(QStringList upgradeNoticeKept READ upgradeNoticeKept NOTIFY onboardingPhaseChanged)
    Q_PROPERTY(QString installPrompt READ installPrompt WRITE setInstallPrompt NOTIFY installPromptChanged)
    Q_PROPERTY(QString marketDetail READ marketDetail WRITE setMarketDetail NOTIFY marketDetailChanged)
    Q_PROPERTY(QVariantList pagePlugins READ pagePlugins NOTIFY pluginsChanged)
    // Every installed plugin, with a page or not, as pagePlugins lists them: the settings page
    // shows the sections of background plugins too.
    Q_PROPERTY(QVariantList settingsPlugins READ settingsPlugins NOTIFY pluginsChanged)
    // Every registered plugin in market order: {id, name, summary, icon, category (raw),
    // hasPage, recommended, installed, disclosure: {reads, changes (raw), background,
    // storedData, network}}; disclosure texts are {zh, en}, the others in the interface language.
    Q_PROPERTY(QVariantList marketPlugins READ marketPlugins NOTIFY pluginsChanged)
    Q_PROPERTY(QStringList installedPlugins READ installedPlugins NOTIFY pluginsChanged)

    Q_PROPERTY(bool canCancelRunningTask READ canCancelRunningTask NOTIFY taskStateChanged)
    // The identifier of the plugin whose task runs, "" while none runs.
    Q_PROPERTY(QString runningPluginId READ runningPluginId NOTIFY taskStateChanged)
    Q_PROPERTY(QString currentPageActionTitle READ currentPageActionTitle NOTIFY currentPageActionChanged)
    Q_PROPERTY(QString currentPageActionSymbol READ currentPageActionSymbol NOTIFY currentPageActionChanged)
    Q_PROPERTY(bool currentPageActionEnabled READ currentPageActionEnabled NOTIFY currentPageActionChanged)
    // The problem the selected plugin's task reported, in the interface language ("" when none).
    Q_PROPERTY(QString currentPageProblem READ currentPageProblem NOTIFY currentPageProblemChanged)
    Q_PROPERTY(bool hasCurrentPageProblem READ hasCurrentPageProblem NOTIFY currentPageProblemChanged)

public:
    enum class OnboardingPhase { UpgradeNotice, None, Choosing };

    // What navigation asks of the rest of the application.
    struct Links {
        // The status line (a second task refused while one runs says so there).
        std::function<void(const scan::LocalizedText& title, const scan::LocalizedText& detail)> setStatusLine;
        // The overview's and the settings page's primary actions.
        std::function<void()> refreshStatus;
        std::function<void()> checkForUpdates;
        // The free-space and system-status services every plugin context gets.
        std::shared_ptr<pluginhost::DiskSpaceMonitor> diskSpace;
        std::shared_ptr<pluginhost::SystemStatusMonitor> systemStatus;
    };

    // Builds the install state (reads and may write the settings). The settings migration
    // (migrateLegacySettingsKeys) must have run on the same store before. `services` is the
    // application model's and outlives this object; its registrations are taken.
    AppNavigation(AppModelServices& services, Links links, QObject* parent = nullptr);
    ~AppNavigation() override;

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
    Q_INVOKABLE void completeOnboarding(const QStringList& selected);
    Q_INVOKABLE void dismissUpgradeNotice();

    [[nodiscard]] QVariantList pagePlugins() const;
    [[nodiscard]] QVariantList settingsPlugins() const;
    [[nodiscard]] QVariantList marketPlugins() const;
    [[nodiscard]] QStringList installedPlugins() const;
    [[nodiscard]] bool isInstalled(const std::string& id) const;
    [[nodiscard]] pluginhost::PluginRegistry& pluginRegistry() noexcept { return *m_registry; }
    // Built on first use.
    [[nodiscard]] pluginhost::TaskCoordinator& taskCoordinator();
    // Starts the installed plugins (once).
    void startPlugins();
    Q_INVOKABLE bool installPlugin(const QString& id);
    // Accepts only a permutation of the installed page plugins; anything else is refused.
    Q_INVOKABLE bool movePagePlugins(const QStringList& order);
    Q_INVOKABLE bool uninstallPlugin(const QString& id, bool deleteData);

    // The installed plugin's page as {"component": url, "model": object}; empty when the plugin
    // is not installed or has no instance to give a page.
    Q_INVOKABLE QVariantMap pluginPage(const QString& id);
    // The settings view an installed plugin offers as {"component": url, "model": object};
    // nothing when the plugin is not installed, has no instance or offers no settings. Made
    // once per installed instance and dropped when the plugin is removed.
    Q_INVOKABLE QVariant pluginSettingsSection(const QString& id);

    // Menu commands.
    [[nodiscard]] bool isTaskRunning() const;
    [[nodiscard]] bool canCancelRunningTask() const;
    [[nodiscard]] QString runningPluginId() const;
    // Asks the running task to stop when it can be cancelled; the run ends when the task does.
    Q_INVOKABLE void cancelRunningTask();
    [[nodiscard]] QString currentPageActionTitle() const;
    [[nodiscard]] QString currentPageActionSymbol() const;
    [[nodiscard]] bool currentPageActionEnabled() const;
    Q_INVOKABLE bool performCurrentPageAction();

    [[nodiscard]] QString currentPageProblem() const;
    [[nodiscard]] bool hasCurrentPageProblem() const;
    // Clears the problem in the selected plugin's task status.
    Q_INVOKABLE void dismissCurrentPageProblem();

Q_SIGNALS:
    void selectionChanged();
    // A plugin opened the overview through its router: the window comes forward and takes the
    // keyboard.
    void windowRequested();
    void onboardingPhaseChanged();
    void installPromptChanged();
    void marketDetailChanged();
    void pluginsChanged();
    void taskStateChanged();
    void currentPageActionChanged();
    void currentPageProblemChanged();
    // A refusal the user has to read (the window shows it as its alert).
    void alertRaised(const QString& message);

private:
    // The installed plugins as the sidebar and the settings page list them.
    [[nodiscard]] QVariantList pluginRows(bool pagesOnly) const;
    [[nodiscard]] QString text(const scan::LocalizedText& localized) const;
    // Deletes the plugin's data folder and settings; what stayed, with its cause, in the
    // interface language (one line per part), or nothing when all of it went.
    [[nodiscard]] std::optional<std::string> deletePluginData(const pluginkit::PluginMetadata& metadata);
    // Raises the alert that the installed features were not saved, with the store's cause.
    void tellInstalledUnsaved(const platform::Status& saved);
    // While a removal runs: where what it could not do is gathered, to be told in one alert.
    QStringList* m_removalNotes = nullptr;
    [[nodiscard]] std::shared_ptr<pluginkit::PluginContext> makePluginContext(const pluginkit::PluginMetadata& metadata);
    [[nodiscard]] std::string applicationDataFolder() const;
    [[nodiscard]] std::shared_ptr<const cleanup::CleanupHistoryStore> cleanupHistory();
    [[nodiscard]] std::shared_ptr<pluginkit::PluginStorageHistory> storageHistory();
    [[nodiscard]] pluginhost::HostTrashEnvironment trashEnvironment();
    void coordinatorChanged();
    // Follows the task status of the selected plugin, for its page problem.
    void watchSelectedPluginStatus();
    [[nodiscard]] std::vector<std::string> installedIds() const;
    [[nodiscard]] std::optional<scan::LocalizedText> pageActionTitle() const;

    AppModelServices& m_services;
    Links m_links;
    std::vector<std::string> m_marketOrder;
    bool m_hasPluginFactories = false;
    bool m_pluginsStarted = false;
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
};

}  // namespace sorvi::appmodel
