#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

#include "app/model/models/AppModelServices.h"
#include "app/model/rules/UpdateActions.h"
#include "core/scan-model/AppLocalization.h"

namespace sorvi::appmodel {

// The self-updater (feed check, download, the update-progress sheet, install and relaunch) and
// the command-line tool for coding agents (install, update, link, configuration snippets).
// Main thread only; network and verification run on pool threads and are applied here.
class AppUpdates : public QObject {
    Q_OBJECT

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
    // Whether the configuration snippets let the agent clean (a stored setting).
    Q_PROPERTY(bool agentToolsSnippetAllowsCleanup READ agentToolsSnippetAllowsCleanup WRITE
                   setAgentToolsSnippetAllowsCleanup NOTIFY agentToolsSnippetAllowsCleanupChanged)

public:
    // What the updater asks of the rest of the application.
    struct Links {
        // Shows a check's outcome in the status line.
        std::function<void(const scan::LocalizedText& title, const scan::LocalizedText& detail)> setStatusLine;
        // Whether a feature's task runs (an install waits for it).
        std::function<bool()> isTaskRunning;
    };

    // `services` is the application model's and outlives this object.
    AppUpdates(AppModelServices& services, Links links, QObject* parent = nullptr);
    ~AppUpdates() override;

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

    [[nodiscard]] QString agentToolsInstallation() const;
    [[nodiscard]] QString agentToolsInstalledVersion() const;
    [[nodiscard]] QString agentToolsExecutablePath() const;
    [[nodiscard]] QString agentToolsStage() const;
    [[nodiscard]] QString agentToolsStatusDetail() const;
    [[nodiscard]] QString agentToolsPathLink() const;
    [[nodiscard]] QString agentToolsAvailableUpdate() const;
    [[nodiscard]] bool agentToolsSnippetAllowsCleanup() const;
    void setAgentToolsSnippetAllowsCleanup(bool allows);
    Q_INVOKABLE void refreshAgentToolsState();
    Q_INVOKABLE void checkForAgentToolsUpdate();
    void checkForAgentToolsUpdate(std::function<void()> done);
    Q_INVOKABLE void installAgentTools();
    void installAgentTools(std::function<void()> done);
    // Opens the window's file panel (the application's FilePanels, in Downloads) and installs
    // from the archive chosen there.
    Q_INVOKABLE void pickAgentToolsArchive();
    Q_INVOKABLE void installAgentToolsFromDiskImage(const QUrl& package);
    void installAgentToolsFromDiskImage(const QUrl& package, std::function<void()> done);
    Q_INVOKABLE void removeAgentTools();
    Q_INVOKABLE void linkAgentToolsCommand();
    Q_INVOKABLE void unlinkAgentToolsCommand();
    // "cursor", "codex" or "claudeCode".
    Q_INVOKABLE void copyAgentConfig(const QString& host);

Q_SIGNALS:
    void updateStateChanged();
    void agentToolsChanged();
    void agentToolsSnippetAllowsCleanupChanged();
    // A failure or answer the user has to read (the window shows it as its alert).
    void alertRaised(const QString& message);

private:
    [[nodiscard]] QString text(const scan::LocalizedText& localized) const;
    void setStatusLine(const scan::LocalizedText& title, const scan::LocalizedText& detail);
    void applyInstallerReport(const updates::UpdateInstallerState& state);

    AppModelServices& m_services;
    Links m_links;
    UpdateActions m_updates;
    std::unique_ptr<AgentToolsActions> m_agentTools;
};

}  // namespace sorvi::appmodel
