/*
 * Keeps the selected page, the onboarding phase and the installed plugins, and offers them to the
 * window as properties, signals and commands. The constructor works out from the stored settings
 * which plugins are installed, then builds the registry, which calls back here to make a plugin's
 * context, to save the installed order and to delete a plugin's data. Contexts share one task
 * coordinator, one cleanup history and one removal environment, created on first use. A change of
 * selection or of the installed plugins moves the watch to another task status and announces the
 * page action again. Starting the plugins is a separate step after construction, startPlugins,
 * which acts once.
 */
#include "app/model/models/AppNavigation.h"

#include <QPromise>
#include <QVariantMap>

#include <algorithm>

#include "core/scan-model/SystemMessageText.h"
#include "app/model/rules/BuiltInCatalogue.h"
#include "app/model/rules/PluginInstallState.h"
#include "app/model/rules/SettingNotSaved.h"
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
#include "plugin-host/HostStorageHistory.h"
#include "platform/Settings.h"

namespace sorvi::appmodel {

namespace {


QString qs(const std::string& text) { return QString::fromStdString(text); }

// The registered plugins in catalogue order; a registration the catalogue does not name goes
// after it, in the order given.
std::vector<pluginhost::PluginRegistration> inCatalogueOrder(std::vector<pluginhost::PluginRegistration> given) {
    // Catalogue a, b, c with c, x, a given yields a, c, x: b has no registration and is skipped, x
    // is unknown to the catalogue and goes last. If two registrations share an identifier, the
    // first takes the catalogue place and the second falls into the tail.
    std::vector<pluginhost::PluginRegistration> ordered;
    ordered.reserve(given.size());
    for (const std::string& id : builtInCatalogue()) {
        const auto found = std::find_if(given.begin(), given.end(),
                                        [&id](const auto& registration) { return registration.metadata.id.rawValue == id; });
        if (found == given.end()) continue;
        ordered.push_back(std::move(*found));
        // The moved-from element has to leave the list at once, or the loop below would append its
        // emptied remains as a further registration.
        given.erase(found);
    }
    for (auto& registration : given) ordered.push_back(std::move(registration));
    return ordered;
}


}  // namespace

// The steps depend on each other: the factory identifiers and the market order are read from the
// registrations before these are moved into the registry, and the bootstrap needs the market order
// to decide what is installed.
AppNavigation::AppNavigation(AppModelServices& services, Links links, QObject* parent)
    : QObject(parent), m_services(services), m_links(std::move(links)) {
    // Names, categories and summaries are each registered plugin's own metadata; the catalogue
    // gives the order. A registration without a factory makes no instance (nothing is started).
    std::vector<pluginhost::PluginRegistration> registrations = inCatalogueOrder(std::move(m_services.registrations));
    for (auto& registration : registrations) {
        if (registration.make) {
            m_factoryIds.insert(registration.metadata.id.rawValue);
        } else {
            registration.make = [](std::shared_ptr<pluginkit::PluginContext>) {
                return std::unique_ptr<pluginkit::PluginInstance>();
            };
        }
    }
    m_hasPluginFactories = !m_factoryIds.empty();
    // marketOrder reads the registrations, so this loop must stay ahead of the std::move into the
    // registry. The recommended set is needed only for the bootstrap call; m_marketOrder is kept
    // for the upgrade notice.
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
            // A notice that was not dismissed in an earlier run comes back here, because the
            // pending key stays until dismissUpgradeNotice removes it. The kept set is then the
            // whole stored list, since the bootstrap reports the list and not what the upgrade
            // once kept. A key without a value counts as false.
            if (m_services.defaults->boolValue(kUpgradeNoticePendingKey).value_or(false)) {
                m_phase = OnboardingPhase::UpgradeNotice;
                m_upgradeKept = std::set<std::string>(installed.begin(), installed.end());
            }
            break;
        case InstallBootstrap::Case::Upgraded:
            // Walking the market order instead of the kept set gives the installed list a
            // meaningful order, and leaves out a kept identifier that has no registration. With
            // market order c, a, b and a, c, z kept, the list becomes c, a.
            for (const std::string& id : m_marketOrder) {
                if (bootstrap.kept.contains(id)) installed.push_back(id);
            }
            m_phase = OnboardingPhase::UpgradeNotice;
            m_upgradeKept = bootstrap.kept;
            break;
        // The installed list stays empty on a first run: the registry starts with nothing
        // installed, and completeOnboarding installs what the user chooses.
        case InstallBootstrap::Case::FirstRun: m_phase = OnboardingPhase::Choosing; break;
    }

    // The callbacks below capture this object and go through its members when they run, so the
    // registry must not be used after this object is gone; m_registry owning it sees to that.
    std::vector<pluginkit::PluginID> installedIds(installed.begin(), installed.end());
    m_registry = std::make_unique<pluginhost::PluginRegistry>(
        std::move(registrations), installedIds,
        [this](const pluginkit::PluginMetadata& metadata) -> std::shared_ptr<pluginkit::PluginContext> {
            // Registrations without a factory make no instance: they get no context either.
            if (!m_factoryIds.contains(metadata.id.rawValue)) return nullptr;
            return makePluginContext(metadata);
        },
        [this](const std::vector<pluginkit::PluginID>& order) {
            // The registry hands over the complete order, not a difference, and the stored list is
            // replaced by it. A failed write does not undo the change in memory; it is only
            // reported.
            std::vector<std::string> ids;
            for (const auto& id : order) ids.push_back(id.rawValue);
            tellInstalledUnsaved(savePluginInstallState(ids, *m_services.defaults));
        },
        [this](const pluginkit::PluginMetadata& metadata) { return deletePluginData(metadata); });
    connect(m_registry.get(), &pluginhost::PluginRegistry::installedOrderChanged, this, &AppNavigation::pluginsChanged);
    // Connected here, in the constructor, so that it runs before directly connected slots that
    // others add later to pluginsChanged: by the time they read the properties, the stale settings
    // views are dropped and the watched status is up to date.
    connect(this, &AppNavigation::pluginsChanged, this, [this] {
        // A removed plugin's instance is gone, and with it the settings view it made.
        std::erase_if(m_settingsSections,
                      [this](const auto& entry) { return !m_registry->isInstalled(pluginkit::PluginID(entry.first)); });
        // The selection may stay the same while the selected plugin is installed or removed, so
        // setSelection alone would not notice that there is now a status to follow, or no longer
        // one.
        watchSelectedPluginStatus();
        Q_EMIT currentPageActionChanged();
    });

}

AppNavigation::~AppNavigation() = default;

QString AppNavigation::text(const scan::LocalizedText& localized) const {
    return qs(localized.in(scan::AppLocalization::currentLanguage()));
}

// Navigation -------------------------------------------------------------------------------

QString AppNavigation::selection() const { return qs(m_selection.text()); }

// Text that does not parse and the selection already in effect are both ignored without a signal.
// Whether a plugin is installed is not checked here; callers that need that check go through open.
void AppNavigation::setSelection(const QString& text) {
    const auto parsed = ShellSelection::fromText(text.toStdString());
    if (!parsed || *parsed == m_selection) return;
    m_selection = *parsed;
    // The watched status is switched before the signals go out, so that a slot reading
    // currentPageProblem on selectionChanged gets the new page's problem and not the one of the
    // page just left.
    watchSelectedPluginStatus();
    Q_EMIT selectionChanged();
    Q_EMIT currentPageActionChanged();
}

// A plugin request can end in three ways: one that is not installed raises the install prompt and
// leaves the selection alone, an installed one without a page leads to its detail in the market,
// and one with a page is selected. The router in makePluginContext therefore compares the
// selection afterwards instead of assuming that the page was reached.
void AppNavigation::open(const ShellSelection& selection) {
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
    // Goes through the text form so that setSelection stays the one place that changes m_selection
    // and sends its signals.
    setSelection(qs(selection.text()));
}

void AppNavigation::open(const QString& selectionText) {
    if (const auto parsed = ShellSelection::fromText(selectionText.toStdString())) open(*parsed);
}

QString AppNavigation::pageTitle(const QString& selectionText) const {
    const auto parsed = ShellSelection::fromText(selectionText.toStdString());
    // Text that names no page is returned as it came, so the caller has something to show in place
    // of an empty title.
    return parsed ? pageTitle(*parsed) : selectionText;
}

QString AppNavigation::pageTitle(const ShellSelection& selection) const {
    switch (selection.kind) {
        case ShellSelection::Case::Overview: return text({"概览", "Overview"});
        case ShellSelection::Case::Market: return text({"功能市场", "Feature Market"});
        case ShellSelection::Case::Settings: return text({"设置", "Settings"});
        case ShellSelection::Case::Plugin: break;
    }
    // The registry is asked for metadata whether or not the plugin is installed. An identifier it
    // does not know is shown as the title itself.
    if (const auto metadata = m_registry->metadata(selection.pluginID)) return text(metadata->name);
    return qs(selection.pluginID);
}

QString AppNavigation::onboardingPhase() const {
    switch (m_phase) {
        case OnboardingPhase::UpgradeNotice: return QStringLiteral("upgradeNotice");
        case OnboardingPhase::None: return QStringLiteral("none");
        case OnboardingPhase::Choosing: return QStringLiteral("choosing");
    }
    return QStringLiteral("none");
}

QStringList AppNavigation::upgradeNoticeKept() const {
    QStringList kept;
    if (m_phase != OnboardingPhase::UpgradeNotice) return kept;
    // Listed in market order rather than in the set's alphabetical order. A kept identifier
    // without a registration is left out, as there would be no name to show for it.
    for (const std::string& id : m_marketOrder) {
        if (m_upgradeKept.contains(id)) kept.append(qs(id));
    }
    return kept;
}

void AppNavigation::setInstallPrompt(const QString& id) {
    if (id == m_installPrompt) return;
    m_installPrompt = id;
    Q_EMIT installPromptChanged();
}

void AppNavigation::setMarketDetail(const QString& id) {
    if (id == m_marketDetail) return;
    m_marketDetail = id;
    Q_EMIT marketDetailChanged();
}

// Plugins ----------------------------------------------------------------------------------

bool AppNavigation::isInstalled(const std::string& id) const { return m_registry->isInstalled(id); }

std::vector<std::string> AppNavigation::installedIds() const {
    std::vector<std::string> ids;
    for (const auto& id : m_registry->installedOrder()) ids.push_back(id.rawValue);
    return ids;
}

pluginhost::TaskCoordinator& AppNavigation::taskCoordinator() {
    // Built on demand, and the methods that only read the running task test m_coordinator for null
    // instead of calling this one. That keeps them const and lets them answer "nothing runs"
    // before the first use.
    if (!m_coordinator) {
        m_coordinator = std::make_unique<pluginhost::TaskCoordinator>(
            [this](const pluginkit::PluginID& id) -> std::optional<std::string> {
                return pageTitle(ShellSelection::fromPluginID(id.rawValue)).toStdString();
            },
            [this](const pluginkit::TaskFailure::Kind&) {
                // The kind of failure is not looked at. The status line is written only while some
                // plugin's task is running, which is the case its text describes; other failures
                // pass without a word here.
                if (m_coordinator && m_coordinator->runningPlugin()) {
                    if (m_links.setStatusLine) m_links.setStatusLine({"任务正在进行", "Task in Progress"},
                                  {"请等待当前任务完成后再开始新的操作。",
                                   "Wait for the current task to finish before starting another action."});
                }
            });
        connect(m_coordinator.get(), &pluginhost::TaskCoordinator::runningChanged, this, &AppNavigation::coordinatorChanged);
    }
    return *m_coordinator;
}

// Announces a change only when a task starts or ends or its cancellability changes, not for
// every progress step.
void AppNavigation::coordinatorChanged() {
    // A plugin's action usually changes with its task; the window re-reads it on every step.
    Q_EMIT currentPageActionChanged();
    // The maps compare by plugin and by flag: from {a: true} to {a: true} nothing is announced,
    // while {a: false}, an added entry or an empty map each count as a change. The new map is
    // stored before the signal, so a later step compares against the state already announced.
    std::map<std::string, bool> cancellability;
    for (const auto& [plugin, state] : m_coordinator->running()) cancellability[plugin.rawValue] = state.canCancel;
    if (cancellability == m_taskCancellability) return;
    m_taskCancellability = std::move(cancellability);
    Q_EMIT taskStateChanged();
}

QVariantList AppNavigation::pagePlugins() const { return pluginRows(true); }

QVariantList AppNavigation::settingsPlugins() const { return pluginRows(false); }

QVariantList AppNavigation::pluginRows(bool pagesOnly) const {
    QVariantList list;
    // Rows keep the order of the registry's installed list, which movePagePlugins changes. A
    // plugin without a shortcut still gets the key, with an empty string, so each row has the same
    // shape.
    for (const auto& metadata : m_registry->installedMetadata()) {
        if (pagesOnly && !metadata.hasPage) continue;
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
    // An undeclared text becomes an invalid variant and not a map of two empty strings, so the
    // reader can tell "not declared" from a text that is blank.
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
        // Converted by pointer and length, which does not depend on a terminating zero behind the
        // characters.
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

QVariantList AppNavigation::marketPlugins() const {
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
        // Only a plugin that can run here has its declaration of what it reads and changes
        // shown; one registered without a factory gets no disclosure, so the market never shows
        // an empty declaration as "reads nothing, changes nothing".
        if (m_factoryIds.contains(metadata.id.rawValue)) {
            entry.insert(QStringLiteral("disclosure"), marketPluginDisclosure(metadata.disclosure));
        }
        list.append(entry);
    }
    return list;
}

QStringList AppNavigation::installedPlugins() const { return m_registry->installedOrderText(); }

// The return value tells whether the identifier is registered, not whether anything changed: an
// already installed plugin also gives true. An unknown identifier is stopped here, before it
// reaches the registry.
bool AppNavigation::installPlugin(const QString& id) {
    const pluginkit::PluginID raw(id.toStdString());
    if (!m_registry->metadata(raw)) return false;
    m_registry->install(raw, true);
    return true;
}

bool AppNavigation::movePagePlugins(const QStringList& order) {
    // Page and background plugins are separated because the caller orders only the former. With a,
    // z, b installed and z in the background, the order b, a is accepted and gives b, a, z:
    // background plugins move behind the pages and keep their order among themselves.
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
    // The registry is given the full list, background plugins included. Handing over the pages
    // alone would drop the background plugins from the installed order.
    std::vector<pluginkit::PluginID> installed(proposed.begin(), proposed.end());
    installed.insert(installed.end(), background.begin(), background.end());
    m_registry->reorder(installed);
    return true;
}

bool AppNavigation::uninstallPlugin(const QString& id, bool deleteData) {
    const std::string raw = id.toStdString();
    // Only a task of this very plugin blocks its removal; another plugin's running task does not.
    // The check comes first, so a refusal leaves the selection, the installed list and the data
    // untouched.
    if (const auto running = taskCoordinator().runningPlugin();
        running && ShellSelection::fromPluginID(running->rawValue) == ShellSelection::plugin(raw)) {
        Q_EMIT alertRaised(text({"这个功能正在运行任务，完成后才能卸载。",
                              "This feature is running a task. You can remove it when the task finishes."}));
        return false;
    }
    // The page is left before the registry removes the plugin, so the selection does not point at
    // a page whose instance is about to go away.
    if (m_selection == ShellSelection::plugin(raw)) setSelection(QStringLiteral("overview"));
    QStringList notes;
    // For the duration of the uninstall call, tellInstalledUnsaved adds its message to this local
    // list instead of raising an alert of its own. The pointer has to be cleared before the list
    // goes out of scope, or a later failed save would write through a dangling pointer.
    m_removalNotes = &notes;
    const auto notDeleted = m_registry->uninstall(raw, deleteData ? pluginhost::PluginRegistry::DataRemoval::Delete
                                                                   : pluginhost::PluginRegistry::DataRemoval::Keep);
    m_removalNotes = nullptr;
    // The feature is gone either way; what of its data stayed is said, never passed over.
    if (notDeleted) notes.push_back(QString::fromStdString(*notDeleted));
    // One alert covers everything: if the list could not be saved and the data folder stayed, the
    // user reads both messages, each on its own line. The result is still true, because the
    // feature itself has been removed.
    if (!notes.isEmpty()) Q_EMIT alertRaised(notes.join(QLatin1Char('\n')));
    return true;
}

std::string AppNavigation::applicationDataFolder() const {
    // A configured folder wins. Otherwise the path is derived from the home folder: /home/u gives
    // /home/u/.local/share/Sorvi. The histories, the plan store and the plugins' storage all start
    // from this path, so it must not change while the application runs.
    if (!m_services.applicationDataFolder.empty()) return m_services.applicationDataFolder;
    return m_services.homePath + "/.local/share/Sorvi";
}

std::shared_ptr<const cleanup::CleanupHistoryStore> AppNavigation::cleanupHistory() {
    if (!m_services.cleanupHistory) {
        // The new store is put back into the shared services, so each plugin context, and whoever
        // else reads those services, works with the same object. Separate stores on one file would
        // not see each other's entries.
        m_services.cleanupHistory = std::make_shared<cleanup::CleanupHistoryStore>(applicationDataFolder() + "/cleanup-history.json");
    }
    return m_services.cleanupHistory;
}

std::shared_ptr<pluginkit::PluginStorageHistory> AppNavigation::storageHistory() {
    if (!m_services.storageHistory) {
        // Measured through the run's home layout, the one the removal environment holds.
        m_services.storageHistory = std::make_shared<pluginhost::HostStorageHistory>(
            applicationDataFolder() + "/storage-history.json", m_services.homePath,
            m_services.trashEnvironment ? m_services.trashEnvironment->layout : nullptr);
    }
    return m_services.storageHistory;
}

// The removal environment of this user: the home folder, the plan store in the application's
// data folder, the freedesktop Trash of the data home and the live free-space sampler.
pluginhost::HostTrashEnvironment AppNavigation::trashEnvironment() {
    // An environment supplied from outside is used as it is; none of its fields are filled in from
    // the defaults below.
    if (!m_services.trashEnvironment) {
        platform::FreedesktopTrashOptions trashOptions;
        // The data home is the folder that holds the application's own: /home/u/.local/share/Sorvi
        // gives /home/u/.local/share. With a configured application folder the trash and the
        // Flatpak uninstaller therefore follow it to its parent.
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
    // Returned by value: each caller gets its own structure, but the plan store, trash and sampler
    // inside are shared pointers, so plugins work on the same objects.
    return *m_services.trashEnvironment;
}

// One plugin's services, in the order the context lists them. The trash, deletion, file-change,
// system and photo-library services are wrapped by the context's disclosure check.
std::shared_ptr<pluginkit::PluginContext> AppNavigation::makePluginContext(const pluginkit::PluginMetadata& metadata) {
    const pluginkit::PluginID id = metadata.id;
    auto pending = std::make_shared<pluginhost::PendingServices>();
    pluginkit::PluginServices services;
    // One object serves as both the trash and the deletion service, so both ways of removing files
    // go through the same history, environment and destination setting for this plugin.
    auto trash = std::make_shared<pluginhost::HostTrash>(id, cleanupHistory(), trashEnvironment(),
                                                         pluginhost::HostTrash::destinationSetting(m_services.defaults), [] {});
    services.trash = trash;
    services.deletion = trash;
    services.tasks = taskCoordinator().tasks(id);
    services.files = std::make_shared<pluginhost::HostFiles>(m_services.filePanels);
    services.history = std::make_shared<pluginhost::HostHistory>(id, cleanupHistory());
    auto settings = std::make_shared<pluginhost::HostSettings>(id, metadata.settingsSchema, m_services.defaults);
    // Every feature's refused setting is told here, with the store's cause, in the window's
    // alert; the feature's page reads the stored value again. Queued when the write was made off
    // the main thread.
    connect(settings.get(), &pluginkit::PluginSettings::writeRefused, this,
            [this](const QString&, const platform::Error& cause) {
                Q_EMIT alertRaised(text(settingNotSaved(cause, m_services.homePath)));
            });
    // Moved only after the connection above is made, since that needs the pointer while the local
    // variable still holds it.
    services.settings = std::move(settings);
    services.storage = std::make_shared<pluginhost::HostStorage>(id, applicationDataFolder());
    services.photoLibrary = std::make_shared<pluginhost::HostPhotoLibrary>(id, cleanupHistory());
    // These callbacks look at the registry when a plugin uses its router, not when the context is
    // made, so they see plugins installed or removed in the meantime.
    services.router = std::make_shared<pluginhost::HostRouter>(
        [this](const pluginkit::PluginID& other) { return m_registry->isInstalled(other); },
        [this](const pluginkit::PluginID& other) { return m_registry->metadata(other); },
        [this](const pluginkit::PluginID& other, std::optional<std::string> route) {
            const ShellSelection wanted = ShellSelection::fromPluginID(other.rawValue);
            open(wanted);
            // open may have raised the install prompt or gone to the market instead. The route is
            // passed on only when the wanted page is really selected; otherwise a plugin would be
            // sent to a place inside a page that nobody sees.
            if (!route || !(m_selection == wanted)) return;
            if (pluginkit::PluginInstance* plugin = m_registry->instance(other)) plugin->open(*route);
        },
        [this] {
            // windowRequested follows even if the overview was already selected, because the
            // plugin also wants the window brought forward, and selectionChanged would stay silent
            // in that case.
            open(ShellSelection::overview());
            Q_EMIT windowRequested();
        });
    services.system = m_services.system ? m_services.system : pending;
    services.fileChanges = pending;
    services.notifications = pending;
    services.diskSpace = m_links.diskSpace;
    services.systemStatus = m_links.systemStatus;
    services.storageHistory = storageHistory();
    services.protectionList = m_services.protectionList;
    // Without an engine the service stays unset, so a plugin has to reckon with an empty scanning
    // service. With one, each plugin gets its own wrapper around the shared engine.
    if (m_services.engine) services.engine = std::make_shared<pluginhost::HostScanning>(m_services.engine);
    return std::make_shared<pluginkit::PluginContext>(metadata, std::move(services));
}

void AppNavigation::tellInstalledUnsaved(const platform::Status& saved) {
    // Takes the result of a save directly, so callers need no check of their own; a successful
    // save says nothing.
    if (saved.ok()) return;
    const scan::LocalizedText cause = scan::SystemMessageText::localized(saved.error().describe());
    const QString message = text({"功能列表无法保存，本次的更改在下次启动时不会保留：" + cause.zh,
                                  "The list of features could not be saved, so this change will not be kept at the "
                                  "next start: " + cause.en});
    // During a removal it is told with what stayed of the feature's data, in one alert.
    if (m_removalNotes) m_removalNotes->push_back(message);
    else Q_EMIT alertRaised(message);
}

std::optional<std::string> AppNavigation::deletePluginData(const pluginkit::PluginMetadata& metadata) {
    const std::string name = text(metadata.name).toStdString();
    // Folder and settings are handled independently: a folder that cannot be removed does not keep
    // the settings from being deleted, and each part that stays adds its own line.
    std::vector<std::string> kept;
    if (const platform::Status removed = pluginhost::HostStorage(metadata.id, applicationDataFolder()).removeDirectory();
        !removed.ok()) {
        const scan::LocalizedText cause = scan::SystemMessageText::localized(removed.error().describe());
        kept.push_back(text({"“" + name + "”的部分数据无法删除，仍然保留：" + cause.zh,
                             "Some of the data of " + name + " could not be deleted and stayed: " + cause.en})
                           .toStdString());
    }
    // The settings go in two steps, first through the plugin's schema and then by its identifier.
    // The second runs only after the first succeeded, so the status still holds the first error
    // when the cause is reported.
    platform::Status settings = pluginhost::HostSettings(metadata.id, metadata.settingsSchema, m_services.defaults).removeAll();
    if (settings.ok()) settings = removePluginSettingsKeys(metadata.id.rawValue, *m_services.defaults);
    if (!settings.ok()) {
        const scan::LocalizedText cause = scan::SystemMessageText::localized(settings.error().describe());
        kept.push_back(text({"无法删除“" + name + "”的设置，仍然保留：" + cause.zh,
                             "The settings of " + name + " could not be deleted and stayed: " + cause.en})
                           .toStdString());
    }
    // Nothing returned means that both parts went. With two failures the text is the folder's
    // line, a line break and the settings' line, without a break at the end.
    if (kept.empty()) return std::nullopt;
    std::string message = kept.front();
    for (std::size_t i = 1; i < kept.size(); ++i) message += "\n" + kept[i];
    return message;
}

void AppNavigation::completeOnboarding(const QStringList& selected) {
    std::set<std::string> chosen;
    for (const QString& id : selected) chosen.insert(id.toStdString());
    // Walks the registry instead of the selection, so plugins are installed in the registry's
    // order and not in the order they were ticked, and an identifier that is not registered is
    // ignored.
    for (const auto& metadata : m_registry->orderedMetadata()) {
        if (chosen.contains(metadata.id.rawValue)) m_registry->install(metadata.id, true);
    }
    // Saved here whatever was chosen, so that on a first run an empty choice is written too,
    // although the loop above then installed nothing. Onboarding ends even if the write fails; the
    // user is told through the alert.
    tellInstalledUnsaved(savePluginInstallState(installedIds(), *m_services.defaults));
    m_phase = OnboardingPhase::None;
    m_upgradeKept.clear();
    Q_EMIT onboardingPhaseChanged();
}

void AppNavigation::dismissUpgradeNotice() {
    // Unsaved, the notice is shown once more at the next start: nothing is lost by it.
    (void)m_services.defaults->remove(kUpgradeNoticePendingKey);
    // The key is removed before this test, so it goes even when no notice is showing, while the
    // signal is kept for a real change of phase.
    if (m_phase == OnboardingPhase::None) return;
    m_phase = OnboardingPhase::None;
    m_upgradeKept.clear();
    Q_EMIT onboardingPhaseChanged();
}

// Menu commands -----------------------------------------------------------------------------

bool AppNavigation::isTaskRunning() const { return m_coordinator && m_coordinator->runningPlugin().has_value(); }

void AppNavigation::startPlugins() {
    if (m_pluginsStarted) return;
    // Set before the registry is called, so that a call coming back here while the plugins are
    // starting returns at once. It is set without factories too, when there is nothing to start.
    m_pluginsStarted = true;
    if (m_hasPluginFactories) m_registry->startInstalled();
}

bool AppNavigation::canCancelRunningTask() const {
    if (!m_coordinator) return false;
    const auto running = m_coordinator->runningPlugin();
    if (!running) return false;
    // The running plugin is looked up in the coordinator's map and the end is tested before the
    // entry is read, so a plugin without an entry counts as not cancellable.
    const auto entry = m_coordinator->running().find(*running);
    return entry != m_coordinator->running().end() && entry->second.canCancel;
}

// Title, symbol, enabled state and the action itself each switch over the page kinds in their own
// method. A new kind, or a changed action, has to be entered in all four, or the button would show
// one thing and do another.
std::optional<scan::LocalizedText> AppNavigation::pageActionTitle() const {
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

QString AppNavigation::currentPageActionTitle() const {
    const auto title = pageActionTitle();
    return title ? text(*title) : QString();
}

QString AppNavigation::currentPageActionSymbol() const {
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

// For the overview and the settings page, true means that the page has an action, even when the
// link behind it is not set. For a plugin page, it means that the action was really called.
bool AppNavigation::performCurrentPageAction() {
    switch (m_selection.kind) {
        case ShellSelection::Case::Overview:
            if (m_links.refreshStatus) m_links.refreshStatus();
            return true;
        case ShellSelection::Case::Settings:
            if (m_links.checkForUpdates) m_links.checkForUpdates();
            return true;
        case ShellSelection::Case::Market: return false;
        case ShellSelection::Case::Plugin: break;
    }
    if (!m_hasPluginFactories) return false;
    pluginkit::PluginInstance* plugin = m_registry->instance(m_selection.pluginID);
    if (plugin == nullptr) return false;
    // The action is fetched anew at the moment of the click, so its enabled state is the current
    // one and not the one the window read at the last currentPageActionChanged.
    const auto action = plugin->primaryAction();
    if (!action || !action->isEnabled || !action->perform) return false;
    action->perform();
    return true;
}

bool AppNavigation::currentPageActionEnabled() const {
    switch (m_selection.kind) {
        case ShellSelection::Case::Overview:
        case ShellSelection::Case::Settings: return true;
        case ShellSelection::Case::Market: return false;
        case ShellSelection::Case::Plugin: break;
    }
    if (!m_hasPluginFactories) return false;
    pluginkit::PluginInstance* plugin = m_registry->instance(m_selection.pluginID);
    // A missing instance and an instance without an action come out the same, as an empty
    // optional, and both leave the button disabled.
    const auto action = plugin ? plugin->primaryAction() : std::nullopt;
    return action && action->isEnabled;
}

QString AppNavigation::runningPluginId() const {
    const auto running = m_coordinator ? m_coordinator->runningPlugin() : std::nullopt;
    return running ? qs(running->rawValue) : QString();
}

void AppNavigation::cancelRunningTask() {
    // This test also covers the null coordinator and the case that nothing runs, which is why the
    // next line may use m_coordinator without checking it.
    if (!canCancelRunningTask()) return;
    if (const auto running = m_coordinator->runningPlugin()) m_coordinator->cancel(*running);
}

QVariantMap AppNavigation::pluginPage(const QString& id) {
    const pluginkit::PluginID plugin(id.toStdString());
    if (!m_hasPluginFactories || !m_registry->isInstalled(plugin)) return {};
    // The view is asked of the registry on each call and not remembered here, unlike the settings
    // section below. No page, or one without a component, gives an empty map.
    const auto page = m_registry->view(plugin);
    if (!page || page->component.isEmpty()) return {};
    // Wrapped explicitly as QObject*, so that the receiver gets a plain object pointer whatever
    // more specific type the model has.
    return {{QStringLiteral("component"), page->component},
            {QStringLiteral("model"), QVariant::fromValue<QObject*>(page->model)}};
}

QVariant AppNavigation::pluginSettingsSection(const QString& id) {
    const pluginkit::PluginID plugin(id.toStdString());
    if (!m_hasPluginFactories || !m_registry->isInstalled(plugin)) return {};
    // The first call makes the section and later ones return the same component and model; without
    // the cache, each read would have the plugin build another.
    auto section = m_settingsSections.find(plugin.rawValue);
    if (section == m_settingsSections.end()) {
        pluginkit::PluginInstance* instance = m_registry->instance(plugin);
        std::optional<pluginkit::PluginPage> made;
        if (instance != nullptr) made = instance->makeSettingsSection();
        // An empty result is stored as well, so a plugin that offers no settings is not asked
        // again. The entry stays until the pluginsChanged handler in the constructor finds the
        // plugin no longer installed.
        section = m_settingsSections.emplace(plugin.rawValue, made).first;
    }
    if (!section->second || section->second->component.isEmpty()) return {};
    return QVariantMap{{QStringLiteral("component"), section->second->component},
                       {QStringLiteral("model"), QVariant::fromValue<QObject*>(section->second->model)}};
}

void AppNavigation::watchSelectedPluginStatus() {
    pluginkit::PluginTaskStatus* status = nullptr;
    if (m_selection.kind == ShellSelection::Case::Plugin && m_hasPluginFactories &&
        m_registry->isInstalled(m_selection.pluginID)) {
        status = &taskCoordinator().status(pluginkit::PluginID(m_selection.pluginID));
    }
    // The same status means that its connection is still the right one. Connecting again without
    // this test would be harmless only because of the disconnect below, but it would also repeat
    // the signal for an unchanged problem.
    if (status == m_selectedStatus) return;
    QObject::disconnect(m_selectedStatusConnection);
    // Has to be read before m_selectedStatus is replaced, since hasCurrentPageProblem looks
    // through that pointer. The coordinator must therefore still keep the previous status alive at
    // this point.
    const bool hadProblem = hasCurrentPageProblem();
    m_selectedStatus = status;
    if (status != nullptr) {
        m_selectedStatusConnection = connect(status, &pluginkit::PluginTaskStatus::problemChanged, this,
                                             &AppNavigation::currentPageProblemChanged);
    }
    // Going from one page without a problem to another stays silent. Between two pages that both
    // have one, the flag is unchanged but the text differs, so the signal is needed there too,
    // just as when a problem appears or disappears with the page.
    if (hadProblem || hasCurrentPageProblem()) Q_EMIT currentPageProblemChanged();
}

QString AppNavigation::currentPageProblem() const {
    if (m_selectedStatus == nullptr || !m_selectedStatus->problem()) return {};
    return text(*m_selectedStatus->problem());
}

bool AppNavigation::hasCurrentPageProblem() const { return m_selectedStatus != nullptr && m_selectedStatus->hasProblem(); }

void AppNavigation::dismissCurrentPageProblem() {
    // No signal is sent from here: the window learns of the change through the status's own
    // problemChanged, which watchSelectedPluginStatus connected to currentPageProblemChanged.
    if (m_selectedStatus != nullptr) m_selectedStatus->setProblem(std::nullopt);
}

}  // namespace sorvi::appmodel
