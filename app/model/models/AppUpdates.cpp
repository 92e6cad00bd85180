/*
 * Carries out update and agent-tool actions for the window. The rules live in `m_updates` and
 * `m_agentTools`: a method asks one of them whether an action may begin, hands the slow work to a
 * pool thread or the update channel, then feeds the result back on the main thread and emits the
 * change signal. The getters read from those two state holders or from the stored settings, so a
 * signal is what makes a new state visible. Both update channel and tool backend may be absent, in
 * which case the methods fall back to fixed answers or do nothing.
 */
#include <QPointer>

#include "app/model/models/AppUpdates.h"
#include "app/model/models/AppSettings.h"
#include "plugin-host/FilePanels.h"
#include "core/scan-model/SystemMessageText.h"
#include "app/model/rules/UpdateSheet.h"
#include "app/model/rules/SettingNotSaved.h"
#include "platform/Settings.h"
#include "plugin-kit/Background.h"

namespace sorvi::appmodel {

namespace {

// Reads the bytes as UTF-8, as QString::fromStdString does.
QString qstr(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

namespace {

// The name under which the choice is stored. Changing it would orphan a saved value, and the
// setting would read as false again.
constexpr std::string_view kAgentToolsSnippetAllowsCleanupKey = "agentToolsSnippetAllowsCleanup";

}  // namespace

AppUpdates::AppUpdates(AppModelServices& services, Links links, QObject* parent)
    : QObject(parent), m_services(services), m_links(std::move(links)) {
    // Without an update feed the Updates section says so from the start.
    // Whether a check began: without a feed none does, and the state says so.
    if (!isUpdateFeedConfigured()) (void)m_updates.beginCheck(false);
    // Set only here, so it stays null for the object's whole life without a backend. Callers test
    // it before use; the continuations below need no second test because they start only after one
    // has passed.
    if (m_services.agentTools) m_agentTools = std::make_unique<AgentToolsActions>(*m_services.agentTools);
}

AppUpdates::~AppUpdates() {
    // The channel belongs to the services, which outlive this object, so the handler set by
    // downloadAndInstallUpdate is taken out here.
    if (m_services.updates) m_services.updates->setOnStateChanged(nullptr);
}

QString AppUpdates::text(const scan::LocalizedText& localized) const {
    // The language is looked up on every call, so a getter read again after a language switch
    // answers in the new one.
    return qstr(localized.in(scan::AppLocalization::currentLanguage()));
}

void AppUpdates::setStatusLine(const scan::LocalizedText& title, const scan::LocalizedText& detail) {
    // The link may be left empty, and calling an empty std::function throws.
    if (m_links.setStatusLine) m_links.setStatusLine(title, detail);
}

bool AppUpdates::agentToolsSnippetAllowsCleanup() const {
    // A setting that was never stored counts as false, so cleanup has to be switched on
    // explicitly.
    return m_services.defaults->boolValue(kAgentToolsSnippetAllowsCleanupKey).value_or(false);
}

void AppUpdates::setAgentToolsSnippetAllowsCleanup(bool allows) {
    // Compares with the effective stored value. Setting false when nothing is stored therefore
    // writes nothing and emits nothing.
    if (allows == agentToolsSnippetAllowsCleanup()) return;
    if (const platform::Status saved = m_services.defaults->setValue(kAgentToolsSnippetAllowsCleanupKey, allows);
        !saved.ok()) {
        Q_EMIT alertRaised(text(settingNotSaved(saved.error(), m_services.homePath)));
    }
    // Also after a failure: the switch goes back to the stored value, which copied configs use.
    Q_EMIT agentToolsSnippetAllowsCleanupChanged();
}

// Updates ---------------------------------------------------------------------------------

QString AppUpdates::updateStatusDetail() const { return text(m_updates.state().statusDetail); }
// Empty when no version is known. For the URL below, hasUpdateDownloadURL tells an absent value
// from an empty one.
QString AppUpdates::latestUpdateVersionText() const { return qstr(m_updates.state().latestVersionText.value_or("")); }
QString AppUpdates::updateDownloadURL() const { return qstr(m_updates.state().downloadURL.value_or("")); }
QString AppUpdates::updateFailureMessage() const { return qstr(m_updates.state().installer.message); }

QString AppUpdates::updateInstallerState() const {
    using Case = updates::UpdateInstallerState::Case;
    // No default label, so a compiler can warn when a case is added. The return after the switch
    // covers values outside the enum.
    switch (m_updates.state().installer.state) {
        case Case::idle: return QStringLiteral("idle");
        case Case::downloading: return QStringLiteral("downloading");
        case Case::readyToInstall: return QStringLiteral("readyToInstall");
        case Case::installing: return QStringLiteral("installing");
        case Case::failed: return QStringLiteral("failed");
    }
    return QStringLiteral("idle");
}

void AppUpdates::setShowingUpdateSheet(bool showing) {
    // Ends the round trip when a bound control writes back the value it has just read.
    if (showing == m_updates.state().showingSheet) return;
    if (showing) {
        // The request's outcome is the update state the sheet shows.
        (void)m_updates.requestDownload();
    } else {
        // Closing only hides the sheet: unlike cancelUpdateDownload, this path does not tell the
        // channel to stop.
        m_updates.closeSheet();
    }
    Q_EMIT updateStateChanged();
}

bool AppUpdates::isUpdateFeedConfigured() const { return m_services.updates && m_services.updates->feedURL().has_value(); }

void AppUpdates::checkForUpdates(bool silent) { checkForUpdates(silent, {}); }

// `done` runs once the answer is in: immediately when no check began, otherwise after the fetched
// result has been applied and announced.
void AppUpdates::checkForUpdates(bool silent, std::function<void()> done) {
    const std::optional<std::string> feed = m_services.updates ? m_services.updates->feedURL() : std::nullopt;
    // Called even without a feed, so that the state records why nothing was checked. The signal
    // follows in both cases.
    const bool run = m_updates.beginCheck(feed.has_value());
    Q_EMIT updateStateChanged();
    if (!run) {
        // Asked for by the user (menu, Settings, Ctrl+R), the answer is never silent.
        if (!silent) Q_EMIT alertRaised(text(UpdateActions::notSetUpText()));
        if (done) done();
        return;
    }
    // The worker gets its own copies of the channel pointer and the URL and never touches `this`.
    // Dereferencing the feed relies on beginCheck refusing when told there is none.
    auto channel = m_services.updates;
    pluginkit::runInBackground([channel, url = *feed] { return channel->fetchLatest(url); })
        .then(this, [this, silent, channel, done = std::move(done)](platform::Result<updates::UpdateInfo> fetched) {
            // Takes failures as well as releases, together with the running version and build.
            // `silent` is passed on instead of being tested here, so the rules alone decide which
            // effects come back.
            const auto effects = m_updates.finishCheck(fetched, channel->runningVersion(), channel->runningBuild(),
                                                       silent ? CheckAnnouncement::Silent : CheckAnnouncement::Announced);
            // Emitted before the status line and the alert, so whoever reacts to those already
            // reads the finished check.
            Q_EMIT updateStateChanged();
            if (effects.status) setStatusLine(effects.status->title, effects.status->detail);
            if (effects.alert) Q_EMIT alertRaised(qstr(*effects.alert));
            if (done) done();
        });
}

// Runs on the main thread, reached through the post in downloadAndInstallUpdate. Each report emits
// the signal, which is how the progress value moves on screen.
void AppUpdates::applyInstallerReport(const updates::UpdateInstallerState& state) {
    m_updates.applyInstallerReport(state);
    Q_EMIT updateStateChanged();
}

// Also serves as the sheet's retry. The rules move the state first, and the transfer starts only
// if that state came out as downloading; any other outcome is just shown.
void AppUpdates::downloadAndInstallUpdate() {
    if (!m_services.updates) return;
    // An ignored request emits nothing.
    if (m_updates.requestDownload() == UpdateActions::DownloadRequest::Ignore) return;
    Q_EMIT updateStateChanged();
    if (m_updates.state().installer.state != updates::UpdateInstallerState::Case::downloading) return;
    // Reports arrive on the installer's threads; each is applied on the main thread, in order.
    // The model may be destroyed while a report is on its way (a quit during the download, before
    // the installer's threads are joined), so the report thread never touches it: it posts through
    // the application object, and the model is looked for on the main thread, where it is destroyed.
    m_services.updates->setOnStateChanged([self = QPointer<AppUpdates>(this)](const updates::UpdateInstallerState& s) {
        // The report is copied into the posted call, since the reference is only good while the
        // handler runs.
        pluginkit::postToMainThread([self, s] {
            if (self) self->applyInstallerReport(s);
        });
    });
    const auto& state = m_updates.state();
    // Started after the handler is in place, so that the first report has a receiver. Relies on
    // the downloading state being entered only with a download URL present.
    m_services.updates->download(*state.downloadURL, state.downloadSHA256, state.downloadVersion);
}

void AppUpdates::cancelUpdateDownload() {
    if (m_services.updates) m_services.updates->cancel();
    // Resets the state at once instead of waiting for the channel to report the cancellation.
    m_updates.cancelDownload();
    Q_EMIT updateStateChanged();
}

void AppUpdates::closeUpdateSheetAfterFailure() {
    m_updates.closeAfterFailure();
    Q_EMIT updateStateChanged();
}

void AppUpdates::installUpdateAndRelaunch() {
    if (!m_services.updates) return;
    // An empty isTaskRunning link counts as idle. A running task turns the request down with an
    // alert, while an update that is not ready is passed over without a word.
    switch (m_updates.requestInstall(m_links.isTaskRunning && m_links.isTaskRunning() ? TaskActivity::Running : TaskActivity::Idle)) {
        case UpdateActions::InstallRequest::NotReady: return;
        case UpdateActions::InstallRequest::RefusedTaskRunning:
            Q_EMIT alertRaised(text(UpdateActions::installRefusedText()));
            return;
        case UpdateActions::InstallRequest::Start: break;
    }
    m_services.updates->performInstallAndRelaunch();
}

namespace {

// These names travel to the window with each button and come back to runUpdateSheetAction, so the
// two lists must stay in step. A mismatch makes the button do nothing.
QString updateSheetActionName(UpdateSheetAction action) {
    switch (action) {
        case UpdateSheetAction::Cancel: return QStringLiteral("cancel");
        case UpdateSheetAction::Later: return QStringLiteral("later");
        case UpdateSheetAction::RestartAndInstall: return QStringLiteral("restartAndInstall");
        case UpdateSheetAction::Close: return QStringLiteral("close");
        case UpdateSheetAction::Retry: return QStringLiteral("retry");
    }
    return {};
}

QString indicatorName(UpdateSheetContent::Indicator indicator) {
    switch (indicator) {
        case UpdateSheetContent::Indicator::None: return QStringLiteral("none");
        case UpdateSheetContent::Indicator::Spinner: return QStringLiteral("spinner");
        case UpdateSheetContent::Indicator::Symbol: return QStringLiteral("symbol");
    }
    return QStringLiteral("none");
}

}  // namespace

// Builds a fresh map on every read from the installer state, with the texts already resolved to
// the current language. The keys are the contract with the sheet's page, so renaming one here
// means renaming it there.
QVariantMap AppUpdates::updateSheet() const {
    const UpdateSheetContent content = updateSheetContent(m_updates.state().installer);
    QVariantList buttons;
    for (const UpdateSheetButton& button : content.buttons) {
        buttons.append(QVariantMap{{QStringLiteral("action"), updateSheetActionName(button.action)},
                                   {QStringLiteral("title"), text(button.title)},
                                   {QStringLiteral("prominent"), button.prominent},
                                   {QStringLiteral("isCancel"), button.isCancel}});
    }
    return {{QStringLiteral("indicator"), indicatorName(content.indicator)},
            {QStringLiteral("symbol"), qstr(content.symbol)},
            {QStringLiteral("symbolRole"), qstr(content.symbolRole)},
            {QStringLiteral("heading"), text(content.heading)},
            {QStringLiteral("detail"), text(content.detail)},
            {QStringLiteral("showsProgress"), content.showsProgress},
            {QStringLiteral("progress"), content.progress},
            {QStringLiteral("percentText"), qstr(content.percentText)},
            {QStringLiteral("buttons"), buttons}};
}

void AppUpdates::runUpdateSheetAction(const QString& action) {
    if (action == QStringLiteral("cancel")) {
        cancelUpdateDownload();
    } else if (action == QStringLiteral("later")) {
        // "later" only hides the sheet, whereas "cancel" above also stops the channel.
        setShowingUpdateSheet(false);
    } else if (action == QStringLiteral("restartAndInstall")) {
        installUpdateAndRelaunch();
    } else if (action == QStringLiteral("close")) {
        closeUpdateSheetAfterFailure();
    } else if (action == QStringLiteral("retry")) {
        // Goes through the whole download request again, including its checks, and does not resume
        // anything itself.
        downloadAndInstallUpdate();
    }
}

// Command-line tool -------------------------------------------------------------------------

QString AppUpdates::agentToolsInstallation() const {
    // Without a backend the tool is reported as not installed, matching the text
    // agentToolsStatusDetail gives.
    if (!m_agentTools) return QStringLiteral("notInstalled");
    switch (m_agentTools->state().installation.state) {
        case updates::AgentToolsInstallationState::Case::installed: return QStringLiteral("installed");
        case updates::AgentToolsInstallationState::Case::damaged: return QStringLiteral("damaged");
        case updates::AgentToolsInstallationState::Case::notInstalled: return QStringLiteral("notInstalled");
    }
    return QStringLiteral("notInstalled");
}

QString AppUpdates::agentToolsInstalledVersion() const {
    // The installation record is optional apart from the state beside it, so both it and the tool
    // object are tested before reading.
    if (!m_agentTools || !m_agentTools->state().installation.installation) return {};
    return qstr(m_agentTools->state().installation.installation->manifest.productVersion);
}

QString AppUpdates::agentToolsExecutablePath() const {
    if (!m_agentTools || !m_agentTools->state().installation.installation) return {};
    return qstr(m_agentTools->state().installation.installation->executablePath);
}

QString AppUpdates::agentToolsStage() const {
    if (!m_agentTools || !m_agentTools->state().stage) return {};
    return qstr(std::string(updates::rawValue(*m_agentTools->state().stage)));
}

QString AppUpdates::agentToolsStatusDetail() const {
    return m_agentTools ? text(m_agentTools->state().statusDetail) : text({"尚未安装。", "Not installed."});
}

QString AppUpdates::agentToolsPathLink() const {
    if (!m_agentTools) return QStringLiteral("missing");
    switch (m_agentTools->state().pathLink) {
        case updates::AgentToolsPathLinkStatus::missing: return QStringLiteral("missing");
        case updates::AgentToolsPathLinkStatus::linked: return QStringLiteral("linked");
        case updates::AgentToolsPathLinkStatus::conflict: return QStringLiteral("conflict");
    }
    return QStringLiteral("missing");
}

QString AppUpdates::agentToolsAvailableUpdate() const {
    if (!m_agentTools || !m_agentTools->state().availableUpdate) return {};
    return qstr(m_agentTools->state().availableUpdate->productVersion);
}

void AppUpdates::refreshAgentToolsState() {
    if (!m_agentTools) return;
    // Runs on the calling thread and has finished when the signal goes out.
    m_agentTools->refresh();
    Q_EMIT agentToolsChanged();
}

void AppUpdates::checkForAgentToolsUpdate() { checkForAgentToolsUpdate({}); }

void AppUpdates::checkForAgentToolsUpdate(std::function<void()> done) {
    // No tool object and no feed to ask end the same way: `done` runs at once, with no signal and
    // no alert.
    const std::optional<std::string> feed = m_agentTools ? m_agentTools->beginUpdateCheck() : std::nullopt;
    if (!feed) {
        if (done) done();
        return;
    }
    auto backend = m_services.agentTools;
    pluginkit::runInBackground([backend, url = *feed] { return backend->fetchLatest(url); })
        .then(this, [this, done = std::move(done)](platform::Result<updates::AgentToolsRelease> fetched) {
            // Receives the whole result, failures included. This method raises no alert, so a
            // failed check shows only through the state.
            m_agentTools->finishUpdateCheck(fetched);
            Q_EMIT agentToolsChanged();
            if (done) done();
        });
}

void AppUpdates::installAgentTools() { installAgentTools({}); }

// Two pool jobs with a stop on the main thread between them: fetch and download, record the
// outcome, then install. The stop lets the stage change and be shown before the second job starts.
// Every exit runs `done` exactly once, as long as this object lives.
void AppUpdates::installAgentTools(std::function<void()> done) {
    if (!m_agentTools) {
        if (done) done();
        return;
    }
    const AgentToolsActions::Begin begin = m_agentTools->beginFeedInstall();
    // The alert and the feed are separate answers, so the alert is raised before the missing feed
    // ends the method.
    if (begin.alert) Q_EMIT alertRaised(text(*begin.alert));
    if (!begin.feedURL) {
        if (done) done();
        return;
    }
    Q_EMIT agentToolsChanged();
    auto backend = m_services.agentTools;
    pluginkit::runInBackground([backend, url = *begin.feedURL] { return AgentToolsActions::fetchAndDownload(*backend, url); })
        .then(this, [this, backend, done = std::move(done)](platform::Result<AgentToolsActions::Downloaded> downloaded) mutable {
            if (auto alert = m_agentTools->downloadFinished(downloaded)) {
                Q_EMIT alertRaised(text(*alert));
                Q_EMIT agentToolsChanged();
                if (done) done();
                return;
            }
            Q_EMIT agentToolsChanged();
            // Relies on downloadFinished returning an alert for every failed result. The package
            // is copied because both the install job and the final step need it.
            AgentToolsActions::Downloaded package = downloaded.value();
            pluginkit::runInBackground([backend, package] { return AgentToolsActions::installDownloaded(*backend, package); })
                .then(this, [this, package, done = std::move(done)](platform::Result<updates::AgentToolsInstallation> installed) {
                    if (auto alert = m_agentTools->feedInstallFinished(package, installed)) Q_EMIT alertRaised(text(*alert));
                    Q_EMIT agentToolsChanged();
                    if (done) done();
                });
        });
}

void AppUpdates::pickAgentToolsArchive() {
    if (!m_services.filePanels) return;
    // Any file: the tar (plain or compressed) and zip archives the installer reads have no one
    // content type.
    pluginhost::FilePanels::OpenFiles request;
    request.startingAt = AppSettings::userFolder(m_services, platform::UserFolder::Downloads);
    QPointer<AppUpdates> self(this);
    (void)m_services.filePanels->chooseFiles(std::move(request)).then(this, [self](const std::vector<std::string>& chosen) {
        // A closed panel gives an empty list and changes nothing. Of several files only the first
        // is used.
        if (self && !chosen.empty()) self->installAgentToolsFromDiskImage(QUrl::fromLocalFile(QString::fromStdString(chosen.front())));
    });
}

void AppUpdates::installAgentToolsFromDiskImage(const QUrl& package) { installAgentToolsFromDiskImage(package, {}); }

void AppUpdates::installAgentToolsFromDiskImage(const QUrl& package, std::function<void()> done) {
    // The order matters: beginPackageInstall comes last because it starts the install in the
    // state. Called for a package that is then rejected, it would leave an install begun that
    // nothing finishes.
    if (!m_agentTools || !package.isLocalFile() || !m_agentTools->beginPackageInstall()) {
        if (done) done();
        return;
    }
    Q_EMIT agentToolsChanged();
    auto backend = m_services.agentTools;
    // The path is converted before the job starts, so the worker holds a plain string and no
    // reference to the caller's URL.
    pluginkit::runInBackground([backend, path = package.toLocalFile().toStdString()] {
        return AgentToolsActions::installPackage(*backend, path);
    }).then(this, [this, done = std::move(done)](platform::Result<updates::AgentToolsInstallation> installed) {
        if (auto alert = m_agentTools->packageInstallFinished(installed)) Q_EMIT alertRaised(text(*alert));
        Q_EMIT agentToolsChanged();
        if (done) done();
    });
}

void AppUpdates::removeAgentTools() {
    if (!m_agentTools) return;
    const auto alert = m_agentTools->remove();
    // Emitted on failure too, and ahead of the alert, so the page behind the alert already shows
    // the state after the attempt. Linking and unlinking follow the same order.
    Q_EMIT agentToolsChanged();
    if (alert) Q_EMIT alertRaised(qstr(*alert));
}

void AppUpdates::linkAgentToolsCommand() {
    if (!m_agentTools) return;
    const auto alert = m_agentTools->link();
    Q_EMIT agentToolsChanged();
    if (alert) Q_EMIT alertRaised(qstr(*alert));
}

void AppUpdates::unlinkAgentToolsCommand() {
    if (!m_agentTools) return;
    const auto alert = m_agentTools->unlink();
    Q_EMIT agentToolsChanged();
    if (alert) Q_EMIT alertRaised(qstr(*alert));
}

void AppUpdates::copyAgentConfig(const QString& host) {
    if (!m_agentTools) return;
    const auto parsed = updates::configurationHostFromRawValue(host.toStdString());
    // An unknown host name leaves the clipboard and the state as they were.
    if (!parsed) return;
    const auto permission =
        agentToolsSnippetAllowsCleanup() ? updates::CleanupPermission::allowed : updates::CleanupPermission::denied;
    // The permission is read from the store at the moment of copying. Flipping the switch later
    // does not alter a snippet already pasted somewhere.
    const auto snippet = m_agentTools->copyConfiguration(*parsed, permission);
    if (!snippet) return;
    // The clipboard is optional; without one the text goes nowhere, yet the signal still announces
    // the state copyConfiguration left.
    if (m_services.clipboard) m_services.clipboard->setText(qstr(*snippet));
    Q_EMIT agentToolsChanged();
}

}  // namespace sorvi::appmodel
