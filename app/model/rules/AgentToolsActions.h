#pragma once

#include <optional>
#include <string>
#include <utility>

#include "core/scan-model/AppLocalization.h"
#include "core/updates/AgentToolsConfigurationHost.h"
#include "core/updates/AgentToolsRelease.h"
#include "core/updates/AgentToolsVersionStore.h"
#include "platform/Result.h"

namespace sorvi::appmodel {

// What the command-line tool actions need of the outside world. The live implementation
// wraps the versioned store, the release service and the package installer; tests use fakes.
// fetchLatest, download and install may block for long (network, verification): the owner
// calls them off the main thread; the rest is quick file work.
class AgentToolsBackend {
public:
    virtual ~AgentToolsBackend() = default;
    [[nodiscard]] virtual updates::AgentToolsInstallationState inspect() const = 0;
    [[nodiscard]] virtual updates::AgentToolsPathLinkStatus pathLinkStatus() const = 0;
    [[nodiscard]] virtual platform::Result<updates::AgentToolsPathLinkResult> installPathLink() const = 0;
    [[nodiscard]] virtual platform::Status removePathLink() const = 0;
    [[nodiscard]] virtual platform::Status removeStore() const = 0;
    [[nodiscard]] virtual std::string rootPath() const = 0;
    [[nodiscard]] virtual std::optional<std::string> feedURL() const = 0;
    [[nodiscard]] virtual platform::Result<updates::AgentToolsRelease> fetchLatest(const std::string& feedURL) const = 0;
    [[nodiscard]] virtual platform::Result<std::string> download(const updates::AgentToolsRelease& release) const = 0;
    [[nodiscard]] virtual platform::Result<updates::AgentToolsInstallation> install(
        const std::string& archivePath, const std::optional<updates::AgentToolsManifest>& expected,
        const std::optional<std::string>& expectedArchiveSha256) const = 0;
    virtual void discardDownload(const std::string& path) const = 0;
};

// The command-line tool's state as the settings page shows it, and the order of the calls of
// each action. `stage` is the one lock: while it is set, installs, the removal and the update
// check do nothing. Failures become `alert` texts. Main thread only; the blocking steps are
// static so the owner can run them on a pool thread with the backend.
class AgentToolsActions {
public:
    struct State {
        updates::AgentToolsInstallationState installation;
        std::optional<updates::AgentToolsInstallStage> stage;
        scan::LocalizedText statusDetail{"尚未安装。", "Not installed."};
        updates::AgentToolsPathLinkStatus pathLink = updates::AgentToolsPathLinkStatus::missing;
        std::optional<updates::AgentToolsManifest> availableUpdate;
        friend bool operator==(const State&, const State&) = default;
    };

    // The downloaded package of a feed install and the release it belongs to.
    struct Downloaded {
        updates::AgentToolsRelease release;
        std::string archivePath;
    };

    explicit AgentToolsActions(const AgentToolsBackend& backend) : m_backend(backend) {}

    [[nodiscard]] const State& state() const noexcept { return m_state; }
    [[nodiscard]] const AgentToolsBackend& backend() const noexcept { return m_backend; }

    void refresh();

    // The update check: the feed to ask, or nothing when the check does nothing.
    [[nodiscard]] std::optional<std::string> beginUpdateCheck() const;
    void finishUpdateCheck(const platform::Result<updates::AgentToolsRelease>& fetched);

    // A feed install. begin: nothing when a stage is set; an alert when no feed is configured;
    // else the feed, with the stage now `downloading`.
    struct Begin {
        std::optional<std::string> feedURL;
        std::optional<scan::LocalizedText> alert;
    };
    [[nodiscard]] Begin beginFeedInstall();
    [[nodiscard]] static platform::Result<Downloaded> fetchAndDownload(const AgentToolsBackend& backend,
                                                                       const std::string& feedURL);
    // After the download: an alert when it failed (the install is over), else the stage is
    // `validating` and the owner runs installDownloaded off the main thread.
    [[nodiscard]] std::optional<scan::LocalizedText> downloadFinished(const platform::Result<Downloaded>& downloaded);
    [[nodiscard]] static platform::Result<updates::AgentToolsInstallation> installDownloaded(
        const AgentToolsBackend& backend, const Downloaded& downloaded);
    [[nodiscard]] std::optional<scan::LocalizedText> feedInstallFinished(
        const Downloaded& downloaded, const platform::Result<updates::AgentToolsInstallation>& installed);

    // A package the user chose: false when a stage is set; else the stage is `validating`
    // and the owner runs installPackage off the main thread. The chosen file is never removed.
    [[nodiscard]] bool beginPackageInstall();
    [[nodiscard]] static platform::Result<updates::AgentToolsInstallation> installPackage(
        const AgentToolsBackend& backend, const std::string& archivePath);
    [[nodiscard]] std::optional<scan::LocalizedText> packageInstallFinished(
        const platform::Result<updates::AgentToolsInstallation>& installed);

    // Synchronous actions; each returns the alert text of a failure.
    [[nodiscard]] std::optional<std::string> remove();
    [[nodiscard]] std::optional<std::string> link();
    [[nodiscard]] std::optional<std::string> unlink();

    // The snippet to put on the clipboard, or nothing when the tool is not installed (or the
    // snippet cannot be written); the status line then names the host.
    [[nodiscard]] std::optional<std::string> copyConfiguration(updates::AgentToolsConfigurationHost host,
                                                               updates::CleanupPermission permission);

    [[nodiscard]] static std::string hostName(updates::AgentToolsConfigurationHost host);

private:
    [[nodiscard]] scan::LocalizedText installFailed(const platform::Error& error);

    const AgentToolsBackend& m_backend;
    State m_state;
};

}  // namespace sorvi::appmodel
