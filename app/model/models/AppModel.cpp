/*
 * Joins the four parts of the application model and owns the alert they share. Links passed at
 * construction let updates and navigation reach the other parts without holding them, while each
 * part's alertRaised signal ends in setAlertMessage. Launch work starts plugins and monitoring
 * first, then chains the update check and the agent tools' state through callbacks.
 */
#include "app/model/models/AppModel.h"

#include <QDesktopServices>
#include <QtQml/qqml.h>
#include <QUrl>

#include "plugin-host/HostProtectionList.h"

namespace sorvi::appmodel {

namespace {

// The services with the host's protection list when the caller gave none; its patterns read as
// the places of the run's home layout, where the removals look for them.
AppModelServices withProtectionList(AppModelServices services) {
    if (!services.protectionList) {
        // Without a trash environment the list gets a null layout; a list supplied by the caller
        // is kept as it is.
        services.protectionList = std::make_shared<const pluginhost::HostProtectionList>(
            services.trashEnvironment ? services.trashEnvironment->layout : nullptr);
    }
    return services;
}

}  // namespace

AppModel::AppModel(AppModelServices services, QObject* parent)
    : QObject(parent),
      m_services(withProtectionList(std::move(services))),
      m_status(m_services),
      m_settings(m_services),
      m_updates(m_services,
                {[this](const scan::LocalizedText& title, const scan::LocalizedText& detail) {
                     // These links capture this and run later: m_navigation is constructed after
                     // m_updates, so isTaskRunning must not be asked while AppUpdates is still
                     // being constructed.
                     m_status.setStatusLine(title, detail);
                 },
                 [this] { return m_navigation.isTaskRunning(); }}),
      m_navigation(m_services, {[this](const scan::LocalizedText& title,
                                       const scan::LocalizedText& detail) { m_status.setStatusLine(title, detail); },
                                [this] { m_status.refreshSystemStatus(true); },
                                [this] { m_updates.checkForUpdates(false); }, m_status.diskSpaceMonitor(),
                                m_status.systemStatusMonitor()}) {
    registerAppModelTypes();
    // The parts are members, destroyed before the QObject base, so each leaves the child list
    // before the base would delete its children.
    for (QObject* part : std::initializer_list<QObject*>{&m_status, &m_settings, &m_updates, &m_navigation}) part->setParent(this);
    connect(&m_status, &AppStatus::alertRaised, this, &AppModel::setAlertMessage);
    connect(&m_settings, &AppSettings::alertRaised, this, &AppModel::setAlertMessage);
    connect(&m_updates, &AppUpdates::alertRaised, this, &AppModel::setAlertMessage);
    connect(&m_navigation, &AppNavigation::alertRaised, this, &AppModel::setAlertMessage);
    if (m_services.notifier) {
        m_services.notifier->onOpen = [this] { m_navigation.open(ShellSelection::overview()); };
    }
}

AppModel::~AppModel() {
    // The notifier is shared and may outlive the model, so the callback capturing this has to be
    // cleared.
    if (m_services.notifier) m_services.notifier->onOpen = nullptr;
}

void AppModel::launch() {
    startApp();
    m_status.setReadyStatus();
    m_settings.dropMissingWindowBackground();
    // Nested callbacks keep the order: the update check waits for the first status, and the agent
    // tools' refresh waits for that check.
    m_status.warmUpStatus([this] {
        m_updates.checkForUpdates(true, [this] { m_updates.refreshAgentToolsState(); });
    });
}

void AppModel::startApp() {
    m_navigation.startPlugins();
    m_status.startLowSpaceMonitor();
}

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
    // Tests presence, not text, so an alert with an empty message can still be dismissed, and a
    // second dismissal emits nothing.
    if (!m_alertMessage) return;
    m_alertMessage.reset();
    Q_EMIT alertMessageChanged();
}

void AppModel::openURLInWorkspace(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    // Text without a scheme, such as "docs/page", parses as a valid relative URL, so validity
    // alone would let it through; it is dropped silently.
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return;
    QDesktopServices::openUrl(parsed);
}

void registerAppModelTypes() {
    // The static's initializer runs once per process, so later models skip the registration.
    static const bool registered = [] {
        const char* uri = "Sorvi.App";
        const QString made = QStringLiteral("The application model makes its parts.");
        qmlRegisterUncreatableType<AppModel>(uri, 1, 0, "AppModel", made);
        qmlRegisterUncreatableType<AppNavigation>(uri, 1, 0, "AppNavigation", made);
        qmlRegisterUncreatableType<AppStatus>(uri, 1, 0, "AppStatus", made);
        qmlRegisterUncreatableType<AppSettings>(uri, 1, 0, "AppSettings", made);
        qmlRegisterUncreatableType<AppUpdates>(uri, 1, 0, "AppUpdates", made);
        return true;
    }();
    (void)registered;
}

}  // namespace sorvi::appmodel
