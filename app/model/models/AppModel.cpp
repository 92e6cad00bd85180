#include "app/model/models/AppModel.h"

#include <QDesktopServices>
#include <QPromise>
#include <QFileInfo>
#include <QVariantMap>

#include <algorithm>

#include "app/model/rules/PluginInstallState.h"
#include "core/app-previews/FlatpakUninstaller.h"
#include "core/cleanup/CleanupHistory.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/scan-model/VolumeCapacity.h"
#include "platform/Paths.h"
#include "platform/ProcessTable.h"
#include "platform/Trash.h"
#include "plugin-host/HostFiles.h"
#include "plugin-host/HostHistory.h"
#include "plugin-host/HostPhotoLibrary.h"
#include "plugin-host/HostRouter.h"
#include "plugin-host/HostScanning.h"
#include "plugin-host/HostSettings.h"
#include "plugin-host/PendingServices.h"
#include "plugin-host/HostStorage.h"
#include "platform/Settings.h"
#include "ui-kit/rules/WindowBackgroundStore.h"

namespace sorvi::appmodel {

namespace {

constexpr std::string_view kShowHealthAuraKey = "showHealthAura";
constexpr std::string_view kCustomWindowBackgroundPathKey = "customWindowBackgroundPath";
constexpr std::string_view kAgentToolsSnippetAllowsCleanupKey = "agentToolsSnippetAllowsCleanup";
constexpr std::string_view kCleanupDestinationKey = "cleanupDestination";

QString qs(const std::string& text) { return QString::fromStdString(text); }

pluginkit::PluginCategory kitCategory(CatalogueCategory category) {
    switch (category) {
        case CatalogueCategory::Clean: return pluginkit::PluginCategory::Clean;
        case CatalogueCategory::Analyze: return pluginkit::PluginCategory::Analyze;
        case CatalogueCategory::Apps: return pluginkit::PluginCategory::Apps;
        case CatalogueCategory::Media: return pluginkit::PluginCategory::Media;
        case CatalogueCategory::Developer: return pluginkit::PluginCategory::Developer;
    }
    return pluginkit::PluginCategory::Clean;
}

// The catalogue's metadata registered without a factory: used while the feature plugins are
// not linked in, so the install state, order and market still work. Such a registry is never
// asked to start or instantiate a plugin.
std::vector<pluginhost::PluginRegistration> catalogueRegistrations() {
    std::vector<pluginhost::PluginRegistration> registrations;
    for (const CatalogueEntry& entry : builtInCatalogue()) {
        pluginkit::PluginMetadata metadata;
        metadata.id = entry.id;
        metadata.name = entry.name;
        metadata.summary = entry.summary;
        metadata.category = kitCategory(entry.category);
        metadata.recommended = entry.recommended;
        metadata.hasPage = entry.hasPage;
        metadata.icon = entry.icon;
        if (!entry.shortcut.empty()) metadata.shortcut = pluginkit::PluginShortcut(entry.shortcut);
        registrations.push_back({std::move(metadata), [](std::shared_ptr<pluginkit::PluginContext>) {
                                     return std::unique_ptr<pluginkit::PluginInstance>();
                                 }});
    }
    return registrations;
}


}  // namespace

AppModel::AppModel(AppModelServices services, QObject* parent) : QObject(parent), m_services(std::move(services)) {
    if (!m_services.now) m_services.now = [] { return std::chrono::system_clock::now(); };
    m_statusTitle = text({"准备就绪", "Ready"});
    m_statusDetail = text({"选择一个项目开始检查。", "Choose an item to start checking."});
    // Without an update feed the Updates section says so from the start.
    if (!isUpdateFeedConfigured()) (void)m_updates.beginCheck(false);

    // The built-in plugins linked in replace their catalogue entries; the others keep their
    // metadata without a factory, so the market and the install state still know every one.
    std::vector<pluginhost::PluginRegistration> given = std::move(m_services.registrations);
    m_hasPluginFactories = !given.empty();
    for (const auto& registration : given) m_factoryIds.insert(registration.metadata.id.rawValue);
    std::vector<pluginhost::PluginRegistration> registrations;
    for (auto& entry : catalogueRegistrations()) {
        const auto real = std::find_if(given.begin(), given.end(), [&entry](const auto& registration) {
            return registration.metadata.id == entry.metadata.id;
        });
        if (real == given.end()) {
            registrations.push_back(std::move(entry));
        } else {
            registrations.push_back(std::move(*real));
            given.erase(real);
        }
    }
    for (auto& registration : given) registrations.push_back(std::move(registration));
    std::set<std::string> recommended;
    for (const auto& metadata : pluginhost::PluginRegistry::marketOrder(registrations)) {
        m_marketOrder.push_back(metadata.id.rawValue);
        if (metadata.recommended) recommended.insert(metadata.id.rawValue);
    }

    const InstallBootstrap bootstrap =
        bootstrapInstalledPlugins(*m_services.defaults, recommended, m_marketOrder, m_services.historyTraces);
    std::vector<std::string> installed;
    switch (bootstrap.kind) {
        case InstallBootstrap::Case::Stored:
            installed = bootstrap.installed;
            if (m_services.defaults->boolValue(kUpgradeNoticePendingKey).value_or(false)) {
                m_phase = OnboardingPhase::UpgradeNotice;
                m_upgradeKept = std::set<std::string>(installed.begin(), installed.end());
            }
            break;
        case InstallBootstrap::Case::Upgraded:
            for (const std::string& id : m_marketOrder) {
                if (bootstrap.kept.contains(id)) installed.push_back(id);
            }
            m_phase = OnboardingPhase::UpgradeNotice;
            m_upgradeKept = bootstrap.kept;
            break;
        case InstallBootstrap::Case::FirstRun: m_phase = OnboardingPhase::Choosing; break;
    }

    std::vector<pluginkit::PluginID> installedIds(installed.begin(), installed.end());
    m_registry = std::make_unique<pluginhost::PluginRegistry>(
        std::move(registrations), installedIds,
        [this](const pluginkit::PluginMetadata& metadata) -> std::shared_ptr<pluginkit::PluginContext> {
            // Catalogue entries without a factory make no instance: they get no context either.
            if (!m_factoryIds.contains(metadata.id.rawValue)) return nullptr;
            return makePluginContext(metadata);
        },
        [this](const std::vector<pluginkit::PluginID>& order) {
            std::vector<std::string> ids;
            for (const auto& id : order) ids.push_back(id.rawValue);
            (void)savePluginInstallState(ids, *m_services.defaults);
        },
        [this](const pluginkit::PluginMetadata& metadata) { deletePluginData(metadata); });
    connect(m_registry.get(), &pluginhost::PluginRegistry::installedOrderChanged, this, &AppModel::pluginsChanged);
    connect(this, &AppModel::pluginsChanged, this, [this] {
        // A removed plugin's instance is gone, and with it the settings view it made.
        std::erase_if(m_settingsSections,
                      [this](const auto& entry) { return !m_registry->isInstalled(pluginkit::PluginID(entry.first)); });
        watchSelectedPluginStatus();
        Q_EMIT currentPageActionChanged();
    });

    m_diskSpace->setOnRefresh([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired()) sampleDiskSpace();
    });
    // A feature asking for the status while a refresh or the live loop runs gets the current
    // picture again; otherwise one refresh runs.
    m_systemStatus->setOnRefresh([this, alive = std::weak_ptr<bool>(m_alive)]() -> QFuture<void> {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> future = promise->future();
        if (alive.expired() || m_isLiveStatusActive || m_isRefreshingStatus) {
            if (!alive.expired()) publishCurrentStatus();
            promise->finish();
            return future;
        }
        refreshSystemStatus(false, [promise] { promise->finish(); });
        return future;
    });

    if (m_services.agentTools) m_agentTools = std::make_unique<AgentToolsActions>(*m_services.agentTools);

    m_liveTimer.setSingleShot(true);
    connect(&m_liveTimer, &QTimer::timeout, this, &AppModel::liveTick);
    m_lowSpaceTimer.setSingleShot(true);
    connect(&m_lowSpaceTimer, &QTimer::timeout, this, &AppModel::runLowSpaceCycle);

    if (m_services.notifier) {
        m_services.notifier->onOpen = [this, alive = std::weak_ptr<bool>(m_alive)] {
            if (alive.expired()) return;
            open(ShellSelection::overview());
        };
    }
}

AppModel::~AppModel() {
    *m_alive = false;
    if (m_services.notifier) m_services.notifier->onOpen = nullptr;
    if (m_services.updates) m_services.updates->setOnStateChanged(nullptr);
}

QString AppModel::text(const scan::LocalizedText& localized) const {
    return qs(localized.in(scan::AppLocalization::currentLanguage()));
}

// Navigation -------------------------------------------------------------------------------

QString AppModel::selection() const { return qs(m_selection.text()); }

void AppModel::setSelection(const QString& text) {
    const auto parsed = ShellSelection::fromText(text.toStdString());
    if (!parsed || *parsed == m_selection) return;
    m_selection = *parsed;
    watchSelectedPluginStatus();
    Q_EMIT selectionChanged();
    Q_EMIT currentPageActionChanged();
}

void AppModel::open(const ShellSelection& selection) {
    if (selection.kind == ShellSelection::Case::Plugin) {
        if (!isInstalled(selection.pluginID)) {
            setInstallPrompt(qs(selection.pluginID));
            return;
        }
        const auto metadata = m_registry->metadata(selection.pluginID);
        if (metadata && !metadata->hasPage) {
            setSelection(qs(ShellSelection::market().text()));
            setMarketDetail(qs(selection.pluginID));
            return;
        }
    }
    setSelection(qs(selection.text()));
}

void AppModel::open(const QString& selectionText) {
    if (const auto parsed = ShellSelection::fromText(selectionText.toStdString())) open(*parsed);
}

QString AppModel::pageTitle(const QString& selectionText) const {
    const auto parsed = ShellSelection::fromText(selectionText.toStdString());
    return parsed ? pageTitle(*parsed) : selectionText;
}

QString AppModel::pageTitle(const ShellSelection& selection) const {
    switch (selection.kind) {
        case ShellSelection::Case::Overview: return text({"概览", "Overview"});
        case ShellSelection::Case::Market: return text({"功能市场", "Feature Market"});
        case ShellSelection::Case::Settings: return text({"设置", "Settings"});
        case ShellSelection::Case::Plugin: break;
    }
    if (const auto metadata = m_registry->metadata(selection.pluginID)) return text(metadata->name);
    return qs(selection.pluginID);
}

QString AppModel::onboardingPhase() const {
    switch (m_phase) {
        case OnboardingPhase::UpgradeNotice: return QStringLiteral("upgradeNotice");
        case OnboardingPhase::None: return QStringLiteral("none");
        case OnboardingPhase::Choosing: return QStringLiteral("choosing");
    }
    return QStringLiteral("none");
}

QStringList AppModel::upgradeNoticeKept() const {
    QStringList kept;
    if (m_phase != OnboardingPhase::UpgradeNotice) return kept;
    for (const std::string& id : m_marketOrder) {
        if (m_upgradeKept.contains(id)) kept.append(qs(id));
    }
    return kept;
}

void AppModel::setInstallPrompt(const QString& id) {
    if (id == m_installPrompt) return;
    m_installPrompt = id;
    Q_EMIT installPromptChanged();
}

void AppModel::setMarketDetail(const QString& id) {
    if (id == m_marketDetail) return;
    m_marketDetail = id;
    Q_EMIT marketDetailChanged();
}

// Plugins ----------------------------------------------------------------------------------

bool AppModel::isInstalled(const std::string& id) const { return m_registry->isInstalled(id); }

std::vector<std::string> AppModel::installedIds() const {
    std::vector<std::string> ids;
    for (const auto& id : m_registry->installedOrder()) ids.push_back(id.rawValue);
    return ids;
}

pluginhost::TaskCoordinator& AppModel::taskCoordinator() {
    if (!m_coordinator) {
        m_coordinator = std::make_unique<pluginhost::TaskCoordinator>(
            [this](const pluginkit::PluginID& id) -> std::optional<std::string> {
                return pageTitle(ShellSelection::fromPluginID(id.rawValue)).toStdString();
            },
            [this](const pluginkit::TaskFailure::Kind&) {
                if (m_coordinator && m_coordinator->runningPlugin()) {
                    setStatusLine({"任务正在进行", "Task in Progress"},
                                  {"请等待当前任务完成后再开始新的操作。",
                                   "Wait for the current task to finish before starting another action."});
                }
            });
        connect(m_coordinator.get(), &pluginhost::TaskCoordinator::runningChanged, this, &AppModel::coordinatorChanged);
    }
    return *m_coordinator;
}

// Announces a change only when a task starts or ends or its cancellability changes, not for
// every progress step.
void AppModel::coordinatorChanged() {
    // A plugin's action usually changes with its task; the window re-reads it on every step.
    Q_EMIT currentPageActionChanged();
    std::map<std::string, bool> cancellability;
    for (const auto& [plugin, state] : m_coordinator->running()) cancellability[plugin.rawValue] = state.canCancel;
    if (cancellability == m_taskCancellability) return;
    m_taskCancellability = std::move(cancellability);
    Q_EMIT taskStateChanged();
}

QVariantList AppModel::pagePlugins() const {
    QVariantList list;
    for (const auto& metadata : m_registry->installedMetadata()) {
        if (!metadata.hasPage) continue;
        list.append(QVariantMap{{QStringLiteral("id"), qs(metadata.id.rawValue)},
                                {QStringLiteral("name"), text(metadata.name)},
                                {QStringLiteral("icon"), qs(metadata.icon)},
                                {QStringLiteral("shortcut"),
                                 metadata.shortcut ? qs(metadata.shortcut->key) : QString()}});
    }
    return list;
}

namespace {

// A declared text in both languages, so the market can show the one in effect.
QVariant marketPluginText(const std::optional<scan::LocalizedText>& text) {
    if (!text) return {};
    return QVariantMap{{QStringLiteral("zh"), QString::fromStdString(text->zh)},
                       {QStringLiteral("en"), QString::fromStdString(text->en)}};
}

// What the plugin declares, as the market's detail sheet lists it.
QVariantMap marketPluginDisclosure(const pluginkit::PluginDisclosure& disclosure) {
    QVariantList reads;
    for (const auto& read : disclosure.reads) reads.append(marketPluginText(read));
    QVariantList changes;
    for (const auto change : disclosure.changes) {
        const auto raw = pluginkit::rawValue(change);
        changes.append(QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
    }
    return {{QStringLiteral("reads"), reads},
            {QStringLiteral("changes"), changes},
            {QStringLiteral("background"), marketPluginText(disclosure.background)},
            {QStringLiteral("storedData"), marketPluginText(disclosure.storedData)},
            {QStringLiteral("network"), marketPluginText(disclosure.network)}};
}

}  // namespace

QVariantList AppModel::marketPlugins() const {
    QVariantList list;
    for (const auto& metadata : m_registry->orderedMetadata()) {
        const auto category = pluginkit::rawValue(metadata.category);
        QVariantMap entry{{QStringLiteral("id"), qs(metadata.id.rawValue)},
                          {QStringLiteral("name"), text(metadata.name)},
                          {QStringLiteral("summary"), text(metadata.summary)},
                          {QStringLiteral("icon"), qs(metadata.icon)},
                          {QStringLiteral("category"), QString::fromUtf8(category.data(), static_cast<qsizetype>(category.size()))},
                          {QStringLiteral("hasPage"), metadata.hasPage},
                          {QStringLiteral("recommended"), metadata.recommended},
                          {QStringLiteral("installed"), m_registry->isInstalled(metadata.id)}};
        // Only a plugin linked into this build has declared what it reads and changes; a
        // catalogue entry without one gets no disclosure, so the market never shows an empty
        // declaration as "reads nothing, changes nothing".
        if (m_factoryIds.contains(metadata.id.rawValue)) {
            entry.insert(QStringLiteral("disclosure"), marketPluginDisclosure(metadata.disclosure));
        }
        list.append(entry);
    }
    return list;
}

QStringList AppModel::installedPlugins() const { return m_registry->installedOrderText(); }

bool AppModel::installPlugin(const QString& id) {
    const pluginkit::PluginID raw(id.toStdString());
    if (!m_registry->metadata(raw)) return false;
    m_registry->install(raw, true);
    return true;
}

bool AppModel::movePagePlugins(const QStringList& order) {
    std::vector<std::string> pages;
    std::vector<std::string> background;
    for (const auto& metadata : m_registry->installedMetadata()) {
        (metadata.hasPage ? pages : background).push_back(metadata.id.rawValue);
    }
    std::vector<std::string> proposed;
    for (const QString& id : order) proposed.push_back(id.toStdString());
    // Only a permutation of the installed page plugins is accepted: an order that drops a
    // plugin would uninstall it and one that adds a plugin would install it behind the
    // market's back.
    if (!std::is_permutation(proposed.begin(), proposed.end(), pages.begin(), pages.end())) return false;
    std::vector<pluginkit::PluginID> installed(proposed.begin(), proposed.end());
    installed.insert(installed.end(), background.begin(), background.end());
    m_registry->reorder(installed);
    return true;
}

bool AppModel::uninstallPlugin(const QString& id, bool deleteData) {
    const std::string raw = id.toStdString();
    if (const auto running = taskCoordinator().runningPlugin();
        running && ShellSelection::fromPluginID(running->rawValue) == ShellSelection::plugin(raw)) {
        setAlertMessage(text({"这个功能正在运行任务，完成后才能卸载。",
                              "This feature is running a task. You can remove it when the task finishes."}));
        return false;
    }
    if (m_selection == ShellSelection::plugin(raw)) setSelection(QStringLiteral("overview"));
    m_registry->uninstall(raw, deleteData ? pluginhost::PluginRegistry::DataRemoval::Delete
                                          : pluginhost::PluginRegistry::DataRemoval::Keep);
    return true;
}

std::string AppModel::applicationDataFolder() const {
    if (!m_services.applicationDataFolder.empty()) return m_services.applicationDataFolder;
    return m_services.homePath + "/.local/share/Sorvi";
}

std::shared_ptr<const cleanup::CleanupHistoryStore> AppModel::cleanupHistory() {
    if (!m_services.cleanupHistory) {
        m_services.cleanupHistory = std::make_shared<cleanup::CleanupHistoryStore>(applicationDataFolder() + "/cleanup-history.json");
    }
    return m_services.cleanupHistory;
}

// The removal environment of this user: the home folder, the plan store in the application's
// data folder, the freedesktop Trash of the data home and the live free-space sampler.
pluginhost::HostTrashEnvironment AppModel::trashEnvironment() {
    if (!m_services.trashEnvironment) {
        platform::FreedesktopTrashOptions trashOptions;
        trashOptions.dataHome = platform::parentPath(applicationDataFolder());
        trashOptions.uid = platform::currentProcess().realUid;
        pluginhost::HostTrashEnvironment environment;
        environment.home = m_services.homePath;
        environment.planStore = std::make_shared<cleanup::CleanupPlanStore>(applicationDataFolder() + "/CleanupPlans");
        environment.trash = std::make_shared<platform::FreedesktopTrash>(trashOptions);
        environment.capacity = std::make_shared<scan::LocalVolumeCapacitySampler>();
        environment.defaults = m_services.defaults;
        environment.flatpak = std::make_shared<const apppreviews::FlatpakUninstaller>(
            apppreviews::FlatpakUninstaller::forUser(trashOptions.dataHome));
        m_services.trashEnvironment = std::move(environment);
    }
    return *m_services.trashEnvironment;
}

// One plugin's services, in the order the context lists them. The trash, deletion, file-change,
// system and photo-library services are wrapped by the context's disclosure check.
std::shared_ptr<pluginkit::PluginContext> AppModel::makePluginContext(const pluginkit::PluginMetadata& metadata) {
    const pluginkit::PluginID id = metadata.id;
    auto pending = std::make_shared<pluginhost::PendingServices>();
    pluginkit::PluginServices services;
    auto trash = std::make_shared<pluginhost::HostTrash>(id, cleanupHistory(), trashEnvironment(),
                                                         pluginhost::HostTrash::destinationSetting(m_services.defaults), [] {});
    services.trash = trash;
    services.deletion = trash;
    services.tasks = taskCoordinator().tasks(id);
    services.files = std::make_shared<pluginhost::HostFiles>(m_services.filePanels);
    services.history = std::make_shared<pluginhost::HostHistory>(id, cleanupHistory());
    services.settings = std::make_shared<pluginhost::HostSettings>(id, metadata.settingsSchema, m_services.defaults);
    services.storage = std::make_shared<pluginhost::HostStorage>(id, applicationDataFolder());
    services.photoLibrary = std::make_shared<pluginhost::HostPhotoLibrary>(id, cleanupHistory());
    services.router = std::make_shared<pluginhost::HostRouter>(
        [this](const pluginkit::PluginID& other) { return m_registry->isInstalled(other); },
        [this](const pluginkit::PluginID& other) { return m_registry->metadata(other); },
        [this](const pluginkit::PluginID& other, std::optional<std::string> route) {
            const ShellSelection wanted = ShellSelection::fromPluginID(other.rawValue);
            open(wanted);
            if (!route || !(m_selection == wanted)) return;
            if (pluginkit::PluginInstance* plugin = m_registry->instance(other)) plugin->open(*route);
        },
        [this] { open(ShellSelection::overview()); });
    services.system = m_services.system ? m_services.system : pending;
    services.fileChanges = pending;
    services.notifications = pending;
    services.diskSpace = m_diskSpace;
    services.systemStatus = m_systemStatus;
    if (m_services.engine) services.engine = std::make_shared<pluginhost::HostScanning>(m_services.engine);
    return std::make_shared<pluginkit::PluginContext>(metadata, std::move(services));
}

void AppModel::deletePluginData(const pluginkit::PluginMetadata& metadata) {
    (void)pluginhost::HostStorage(metadata.id, applicationDataFolder()).removeDirectory();
    pluginhost::HostSettings(metadata.id, metadata.settingsSchema, m_services.defaults).removeAll();
    (void)removePluginSettingsKeys(metadata.id.rawValue, *m_services.defaults);
}

void AppModel::completeOnboarding(const QStringList& selected) {
    std::set<std::string> chosen;
    for (const QString& id : selected) chosen.insert(id.toStdString());
    for (const auto& metadata : m_registry->orderedMetadata()) {
        if (chosen.contains(metadata.id.rawValue)) m_registry->install(metadata.id, true);
    }
    (void)savePluginInstallState(installedIds(), *m_services.defaults);
    m_phase = OnboardingPhase::None;
    m_upgradeKept.clear();
    Q_EMIT onboardingPhaseChanged();
}

void AppModel::dismissUpgradeNotice() {
    (void)m_services.defaults->remove(kUpgradeNoticePendingKey);
    if (m_phase == OnboardingPhase::None) return;
    m_phase = OnboardingPhase::None;
    m_upgradeKept.clear();
    Q_EMIT onboardingPhaseChanged();
}

// Window-level state and stored settings ----------------------------------------------------

void AppModel::setShowingCleanProtectionSheet(bool showing) {
    if (showing == m_showingCleanProtectionSheet) return;
    m_showingCleanProtectionSheet = showing;
    Q_EMIT showingCleanProtectionSheetChanged();
}

void AppModel::setAlertMessage(const QString& message) {
    // Every assignment is announced, so the same failure twice raises the alert twice.
    m_alertMessage = message;
    Q_EMIT alertMessageChanged();
}

void AppModel::dismissAlert() {
    if (!m_alertMessage) return;
    m_alertMessage.reset();
    Q_EMIT alertMessageChanged();
}

bool AppModel::showHealthAura() const { return m_services.defaults->boolValue(kShowHealthAuraKey).value_or(true); }

void AppModel::setShowHealthAura(bool show) {
    if (show == showHealthAura()) return;
    (void)m_services.defaults->setValue(kShowHealthAuraKey, show);
    Q_EMIT settingsChanged();
}

QString AppModel::cleanupDestinationRaw() const {
    return qs(m_services.defaults->stringValue(kCleanupDestinationKey).value_or("permanent"));
}

void AppModel::setCleanupDestinationRaw(const QString& raw) {
    if (raw == cleanupDestinationRaw()) return;
    (void)m_services.defaults->setValue(kCleanupDestinationKey, raw.toStdString());
    Q_EMIT settingsChanged();
}

bool AppModel::agentToolsSnippetAllowsCleanup() const {
    return m_services.defaults->boolValue(kAgentToolsSnippetAllowsCleanupKey).value_or(false);
}

void AppModel::setAgentToolsSnippetAllowsCleanup(bool allows) {
    if (allows == agentToolsSnippetAllowsCleanup()) return;
    (void)m_services.defaults->setValue(kAgentToolsSnippetAllowsCleanupKey, allows);
    Q_EMIT settingsChanged();
}

// Window background -------------------------------------------------------------------------

QString AppModel::customWindowBackgroundPath() const {
    return qs(m_services.defaults->stringValue(kCustomWindowBackgroundPathKey).value_or(""));
}

QUrl AppModel::customWindowBackgroundURL() const {
    const QString path = customWindowBackgroundPath();
    if (path.isEmpty() || !QFileInfo::exists(path)) return {};
    return QUrl::fromLocalFile(path);
}

bool AppModel::hasCustomWindowBackground() const { return !customWindowBackgroundURL().isEmpty(); }

void AppModel::chooseWindowBackground(const QUrl& picture) {
    if (!picture.isLocalFile()) return;
    kit::WindowBackgroundStore store(m_services.windowBackgroundFolder);
    auto copied = store.importWindowBackground(picture.toLocalFile().toStdString());
    if (!copied) {
        const QString description = qs(copied.error().describe());
        setAlertMessage(text({"无法设置背景图片：" + description.toStdString(),
                              "Could not set the background image: " + description.toStdString()}));
        return;
    }
    (void)m_services.defaults->setValue(kCustomWindowBackgroundPathKey, copied.value());
    ++m_windowBackgroundRevision;
    Q_EMIT windowBackgroundChanged();
}

void AppModel::clearWindowBackground() {
    (void)m_services.defaults->setValue(kCustomWindowBackgroundPathKey, std::string());
    (void)kit::WindowBackgroundStore(m_services.windowBackgroundFolder).removeStoredWallpapers();
    ++m_windowBackgroundRevision;
    Q_EMIT windowBackgroundChanged();
}

void AppModel::dropMissingWindowBackground() {
    if (customWindowBackgroundPath().isEmpty() || hasCustomWindowBackground()) return;
    (void)m_services.defaults->setValue(kCustomWindowBackgroundPathKey, std::string());
    Q_EMIT windowBackgroundChanged();
}

// Menu commands -----------------------------------------------------------------------------

TaskActivity AppModel::taskActivity() const {
    return m_coordinator && m_coordinator->runningPlugin() ? TaskActivity::Running : TaskActivity::Idle;
}

bool AppModel::canCancelRunningTask() const {
    if (!m_coordinator) return false;
    const auto running = m_coordinator->runningPlugin();
    if (!running) return false;
    const auto entry = m_coordinator->running().find(*running);
    return entry != m_coordinator->running().end() && entry->second.canCancel;
}

std::optional<scan::LocalizedText> AppModel::pageActionTitle() const {
    switch (m_selection.kind) {
        case ShellSelection::Case::Overview: return scan::LocalizedText{"刷新状态", "Refresh Status"};
        case ShellSelection::Case::Settings: return scan::LocalizedText{"检查更新", "Check for Updates"};
        case ShellSelection::Case::Market: return std::nullopt;
        case ShellSelection::Case::Plugin: break;
    }
    if (!m_hasPluginFactories) return std::nullopt;
    pluginkit::PluginInstance* plugin = m_registry->instance(m_selection.pluginID);
    if (plugin == nullptr) return std::nullopt;
    const auto action = plugin->primaryAction();
    return action ? std::optional<scan::LocalizedText>(action->title) : std::nullopt;
}

QString AppModel::currentPageActionTitle() const {
    const auto title = pageActionTitle();
    return title ? text(*title) : QString();
}

QString AppModel::currentPageActionSymbol() const {
    switch (m_selection.kind) {
        case ShellSelection::Case::Overview: return QStringLiteral("arrow.clockwise");
        case ShellSelection::Case::Settings: return QStringLiteral("arrow.down.circle");
        case ShellSelection::Case::Market: return {};
        case ShellSelection::Case::Plugin: break;
    }
    if (!m_hasPluginFactories) return {};
    pluginkit::PluginInstance* plugin = m_registry->instance(m_selection.pluginID);
    const auto action = plugin ? plugin->primaryAction() : std::nullopt;
    return action ? qs(action->systemImage) : QString();
}

bool AppModel::performCurrentPageAction() {
    switch (m_selection.kind) {
        case ShellSelection::Case::Overview: refreshSystemStatus(true); return true;
        case ShellSelection::Case::Settings: checkForUpdates(false); return true;
        case ShellSelection::Case::Market: return false;
        case ShellSelection::Case::Plugin: break;
    }
    if (!m_hasPluginFactories) return false;
    pluginkit::PluginInstance* plugin = m_registry->instance(m_selection.pluginID);
    if (plugin == nullptr) return false;
    const auto action = plugin->primaryAction();
    if (!action || !action->isEnabled || !action->perform) return false;
    action->perform();
    return true;
}

bool AppModel::currentPageActionEnabled() const {
    switch (m_selection.kind) {
        case ShellSelection::Case::Overview:
        case ShellSelection::Case::Settings: return true;
        case ShellSelection::Case::Market: return false;
        case ShellSelection::Case::Plugin: break;
    }
    if (!m_hasPluginFactories) return false;
    pluginkit::PluginInstance* plugin = m_registry->instance(m_selection.pluginID);
    const auto action = plugin ? plugin->primaryAction() : std::nullopt;
    return action && action->isEnabled;
}

QString AppModel::runningPluginId() const {
    const auto running = m_coordinator ? m_coordinator->runningPlugin() : std::nullopt;
    return running ? qs(running->rawValue) : QString();
}

void AppModel::cancelRunningTask() {
    if (!canCancelRunningTask()) return;
    if (const auto running = m_coordinator->runningPlugin()) m_coordinator->cancel(*running);
}

QVariantMap AppModel::pluginPage(const QString& id) {
    const pluginkit::PluginID plugin(id.toStdString());
    if (!m_hasPluginFactories || !m_registry->isInstalled(plugin)) return {};
    const auto page = m_registry->view(plugin);
    if (!page || page->component.isEmpty()) return {};
    return {{QStringLiteral("component"), page->component},
            {QStringLiteral("model"), QVariant::fromValue<QObject*>(page->model)}};
}

QVariant AppModel::pluginSettingsSection(const QString& id) {
    const pluginkit::PluginID plugin(id.toStdString());
    if (!m_hasPluginFactories || !m_registry->isInstalled(plugin)) return {};
    auto section = m_settingsSections.find(plugin.rawValue);
    if (section == m_settingsSections.end()) {
        pluginkit::PluginInstance* instance = m_registry->instance(plugin);
        std::optional<pluginkit::PluginPage> made;
        if (instance != nullptr) made = instance->makeSettingsSection();
        section = m_settingsSections.emplace(plugin.rawValue, made).first;
    }
    if (!section->second || section->second->component.isEmpty()) return {};
    return QVariantMap{{QStringLiteral("component"), section->second->component},
                       {QStringLiteral("model"), QVariant::fromValue<QObject*>(section->second->model)}};
}

void AppModel::watchSelectedPluginStatus() {
    pluginkit::PluginTaskStatus* status = nullptr;
    if (m_selection.kind == ShellSelection::Case::Plugin && m_hasPluginFactories &&
        m_registry->isInstalled(m_selection.pluginID)) {
        status = &taskCoordinator().status(pluginkit::PluginID(m_selection.pluginID));
    }
    if (status == m_selectedStatus) return;
    QObject::disconnect(m_selectedStatusConnection);
    const bool hadProblem = hasCurrentPageProblem();
    m_selectedStatus = status;
    if (status != nullptr) {
        m_selectedStatusConnection = connect(status, &pluginkit::PluginTaskStatus::problemChanged, this,
                                             &AppModel::currentPageProblemChanged);
    }
    if (hadProblem || hasCurrentPageProblem()) Q_EMIT currentPageProblemChanged();
}

QString AppModel::currentPageProblem() const {
    if (m_selectedStatus == nullptr || !m_selectedStatus->problem()) return {};
    return text(*m_selectedStatus->problem());
}

bool AppModel::hasCurrentPageProblem() const { return m_selectedStatus != nullptr && m_selectedStatus->hasProblem(); }

void AppModel::dismissCurrentPageProblem() {
    if (m_selectedStatus != nullptr) m_selectedStatus->setProblem(std::nullopt);
}

QVariant AppModel::healthScore() const {
    if (!m_statusReport || !m_statusReport->healthScore) return {};
    return QVariant::fromValue(static_cast<int>(*m_statusReport->healthScore));
}

void AppModel::openURLInWorkspace(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return;
    QDesktopServices::openUrl(parsed);
}

}  // namespace sorvi::appmodel
