#include "app/model/models/AppModel.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QVariantMap>

#include <algorithm>

#include "app/model/rules/PluginInstallState.h"
#include "app/model/rules/WindowBackgroundStore.h"
#include "platform/Settings.h"

namespace sorvi::appmodel {

namespace {

constexpr std::string_view kShowHealthAuraKey = "showHealthAura";
constexpr std::string_view kCustomWindowBackgroundPathKey = "customWindowBackgroundPath";
constexpr std::string_view kAgentToolsSnippetAllowsCleanupKey = "agentToolsSnippetAllowsCleanup";
constexpr std::string_view kCleanupDestinationKey = "cleanupDestination";

QString qs(const std::string& text) { return QString::fromStdString(text); }

bool containsString(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

AppModel::AppModel(AppModelServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_catalogue(builtInCatalogue()), m_marketOrder(marketOrder(m_catalogue)) {
    if (!m_services.now) m_services.now = [] { return std::chrono::system_clock::now(); };
    m_statusTitle = text({"准备就绪", "Ready"});
    m_statusDetail = text({"选择一个项目开始检查。", "Choose an item to start checking."});

    const InstallBootstrap bootstrap =
        bootstrapInstalledPlugins(*m_services.defaults, recommendedSet(m_catalogue), m_marketOrder, m_services.historyTraces);
    switch (bootstrap.kind) {
        case InstallBootstrap::Case::Stored:
            m_installed = bootstrap.installed;
            if (m_services.defaults->boolValue(kUpgradeNoticePendingKey).value_or(false)) {
                m_phase = OnboardingPhase::UpgradeNotice;
                m_upgradeKept = std::set<std::string>(m_installed.begin(), m_installed.end());
            }
            break;
        case InstallBootstrap::Case::Upgraded:
            for (const std::string& id : m_marketOrder) {
                if (bootstrap.kept.contains(id)) m_installed.push_back(id);
            }
            m_phase = OnboardingPhase::UpgradeNotice;
            m_upgradeKept = bootstrap.kept;
            break;
        case InstallBootstrap::Case::FirstRun: m_phase = OnboardingPhase::Choosing; break;
    }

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
    Q_EMIT selectionChanged();
}

void AppModel::open(const ShellSelection& selection) {
    if (selection.kind == ShellSelection::Case::Plugin) {
        if (!isInstalled(selection.pluginID)) {
            setInstallPrompt(qs(selection.pluginID));
            return;
        }
        const CatalogueEntry* entry = findEntry(m_catalogue, selection.pluginID);
        if (entry && !entry->hasPage) {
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
    if (const CatalogueEntry* entry = findEntry(m_catalogue, selection.pluginID)) return text(entry->name);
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

bool AppModel::isInstalled(const std::string& id) const { return containsString(m_installed, id); }

QVariantList AppModel::pagePlugins() const {
    QVariantList list;
    for (const std::string& id : m_installed) {
        const CatalogueEntry* entry = findEntry(m_catalogue, id);
        if (!entry || !entry->hasPage) continue;
        list.append(QVariantMap{{QStringLiteral("id"), qs(id)}, {QStringLiteral("name"), text(entry->name)}});
    }
    return list;
}

QVariantList AppModel::marketPlugins() const {
    QVariantList list;
    for (const std::string& id : m_marketOrder) {
        const CatalogueEntry* entry = findEntry(m_catalogue, id);
        list.append(QVariantMap{{QStringLiteral("id"), qs(id)},
                                {QStringLiteral("name"), text(entry->name)},
                                {QStringLiteral("hasPage"), entry->hasPage},
                                {QStringLiteral("recommended"), entry->recommended},
                                {QStringLiteral("installed"), isInstalled(id)}});
    }
    return list;
}

QStringList AppModel::installedPlugins() const {
    QStringList list;
    for (const std::string& id : m_installed) list.append(qs(id));
    return list;
}

void AppModel::saveInstalled() { (void)savePluginInstallState(m_installed, *m_services.defaults); }

bool AppModel::installPlugin(const QString& id) {
    const std::string raw = id.toStdString();
    if (!findEntry(m_catalogue, raw)) return false;
    if (isInstalled(raw)) return true;
    m_installed.push_back(raw);
    saveInstalled();
    Q_EMIT pluginsChanged();
    return true;
}

bool AppModel::movePagePlugins(const QStringList& order) {
    std::vector<std::string> pages;
    std::vector<std::string> background;
    for (const std::string& id : m_installed) {
        const CatalogueEntry* entry = findEntry(m_catalogue, id);
        (entry && !entry->hasPage ? background : pages).push_back(id);
    }
    std::vector<std::string> proposed;
    for (const QString& id : order) proposed.push_back(id.toStdString());
    // Only a permutation of the installed page plugins is accepted: an order that drops a
    // plugin would uninstall it and one that adds a plugin would install it behind the
    // market's back.
    if (!std::is_permutation(proposed.begin(), proposed.end(), pages.begin(), pages.end())) return false;
    std::vector<std::string> installed = proposed;
    installed.insert(installed.end(), background.begin(), background.end());
    if (installed == m_installed) return true;
    m_installed = std::move(installed);
    saveInstalled();
    Q_EMIT pluginsChanged();
    return true;
}

bool AppModel::uninstallPlugin(const QString& id, bool deleteData) {
    const std::string raw = id.toStdString();
    if (m_services.tasks.runningPlugin) {
        if (const auto running = m_services.tasks.runningPlugin();
            running && ShellSelection::fromPluginID(*running) == ShellSelection::plugin(raw)) {
            setAlertMessage(text({"这个功能正在运行任务，完成后才能卸载。",
                                  "This feature is running a task. You can remove it when the task finishes."}));
            return false;
        }
    }
    if (m_selection == ShellSelection::plugin(raw)) setSelection(QStringLiteral("overview"));
    const auto found = std::find(m_installed.begin(), m_installed.end(), raw);
    if (found != m_installed.end()) {
        m_installed.erase(found);
        saveInstalled();
    }
    if (deleteData) (void)removePluginSettingsKeys(raw, *m_services.defaults);
    Q_EMIT pluginsChanged();
    return true;
}

void AppModel::completeOnboarding(const QStringList& selected) {
    std::set<std::string> chosen;
    for (const QString& id : selected) chosen.insert(id.toStdString());
    for (const std::string& id : m_marketOrder) {
        if (chosen.contains(id) && !isInstalled(id)) m_installed.push_back(id);
    }
    saveInstalled();
    m_phase = OnboardingPhase::None;
    m_upgradeKept.clear();
    Q_EMIT pluginsChanged();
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
    std::optional<QString> next = message.isEmpty() ? std::nullopt : std::optional<QString>(message);
    // Every assignment is announced, so the same failure twice raises the alert twice.
    m_alertMessage = std::move(next);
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
    const WindowBackgroundStore store(m_services.windowBackgroundFolder);
    auto copied = store.importPicture(picture.toLocalFile().toStdString());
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
    (void)WindowBackgroundStore(m_services.windowBackgroundFolder).removeStoredWallpapers();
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
    if (m_services.tasks.runningPlugin && m_services.tasks.runningPlugin()) return TaskActivity::Running;
    return TaskActivity::Idle;
}

bool AppModel::canCancelRunningTask() const {
    if (taskActivity() == TaskActivity::Idle) return false;
    return m_services.tasks.runningTaskCanCancel && m_services.tasks.runningTaskCanCancel();
}

std::optional<scan::LocalizedText> AppModel::pageActionTitle() const {
    switch (m_selection.kind) {
        case ShellSelection::Case::Overview: return scan::LocalizedText{"刷新状态", "Refresh Status"};
        case ShellSelection::Case::Settings: return scan::LocalizedText{"检查更新", "Check for Updates"};
        case ShellSelection::Case::Market:
        case ShellSelection::Case::Plugin: return std::nullopt;
    }
    return std::nullopt;
}

QString AppModel::currentPageActionTitle() const {
    const auto title = pageActionTitle();
    return title ? text(*title) : QString();
}

QString AppModel::currentPageActionSymbol() const {
    switch (m_selection.kind) {
        case ShellSelection::Case::Overview: return QStringLiteral("arrow.clockwise");
        case ShellSelection::Case::Settings: return QStringLiteral("arrow.down.circle");
        default: return {};
    }
}

bool AppModel::performCurrentPageAction() {
    switch (m_selection.kind) {
        case ShellSelection::Case::Overview: refreshSystemStatus(true); return true;
        case ShellSelection::Case::Settings: checkForUpdates(false); return true;
        default: return false;
    }
}

void AppModel::openURLInWorkspace(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return;
    QDesktopServices::openUrl(parsed);
}

}  // namespace sorvi::appmodel
