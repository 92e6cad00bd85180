/*
 * Keeps the state behind the Agent Tools settings page and turns backend results into state
 * changes, status lines and alert texts. A long install runs in three parts: a begin method sets
 * the stage, a static step does the blocking work with only the backend, and a finish method
 * writes the result and frees the stage. A feed install has two such blocking steps, with
 * downloadFinished between them. The static steps touch no member, so they can run on another
 * thread while the state stays with its owner. Once a begin method has set the stage, its finish
 * method must be called, or later installs stay blocked.
 */
#include "app/model/rules/AgentToolsActions.h"

#include "core/scan-model/SystemMessageText.h"
#include "core/updates/AgentToolsStoreError.h"

namespace sorvi::appmodel {

using updates::AgentToolsInstallationState;
using updates::AgentToolsInstallStage;

namespace {
scan::LocalizedText installedText(const updates::AgentToolsManifest& manifest) {
    return {"已安装 v" + manifest.productVersion + "。", "Installed v" + manifest.productVersion + "."};
}
}  // namespace

// Rebuilds the installation, the link status and the status line from what the backend finds now.
// The stage is left alone, so callers that hold it must release it themselves.
void AgentToolsActions::refresh() {
    m_state.installation = m_backend.inspect();
    m_state.pathLink = m_backend.pathLinkStatus();
    switch (m_state.installation.state) {
        case AgentToolsInstallationState::Case::installed: {
            // Relies on the backend to fill in the installation whenever it reports the installed
            // case; there is no check before this dereference.
            const auto& manifest = m_state.installation.installation->manifest;
            m_state.statusDetail = {"已安装 v" + manifest.productVersion + "（" + manifest.build + "）。",
                                    "Installed v" + manifest.productVersion + " (" + manifest.build + ")."};
            break;
        }
        case AgentToolsInstallationState::Case::damaged:
            m_state.statusDetail = {"安装已损坏，请重新安装。", "The installation is damaged. Reinstall Agent Tools."};
            break;
        case AgentToolsInstallationState::Case::notInstalled:
            m_state.statusDetail = {"尚未安装；不会增加 Sorvi 默认安装的体积。", "Not installed; it does not add to the size of Sorvi's default installation."};
            break;
    }
}

// Sets no stage, so a running check does not hold back an install or a removal. That is why
// finishUpdateCheck looks at the installation again.
std::optional<std::string> AgentToolsActions::beginUpdateCheck() const {
    if (m_state.installation.state != AgentToolsInstallationState::Case::installed) return std::nullopt;
    if (m_state.stage) return std::nullopt;
    return m_backend.feedURL();
}

void AgentToolsActions::finishUpdateCheck(const platform::Result<updates::AgentToolsRelease>& fetched) {
    // A failed fetch raises no alert and keeps the update found by an earlier check.
    if (!fetched) return;
    const auto& installation = m_state.installation.installation;
    // The tool may have been removed or found damaged while the fetch ran, and then there is no
    // version to compare with.
    if (m_state.installation.state != AgentToolsInstallationState::Case::installed || !installation) return;
    if (fetched.value().manifest.isNewer(installation->manifest)) {
        m_state.availableUpdate = fetched.value().manifest;
    } else {
        // Withdraws an earlier offer once the feed holds nothing newer than the installed version.
        m_state.availableUpdate.reset();
    }
}

AgentToolsActions::Begin AgentToolsActions::beginFeedInstall() {
    // Both fields empty tells the caller that another operation holds the stage, which is neither
    // a start nor a failure.
    if (m_state.stage) return {};
    std::optional<std::string> feed = m_backend.feedURL();
    if (!feed) {
        return {std::nullopt, scan::LocalizedText{"编程助手工具的下载地址尚未配置。", "The Agent Tools release feed is not configured."}};
    }
    // Set after the feed is known, so a missing feed returns its alert without leaving the stage
    // locked.
    m_state.stage = AgentToolsInstallStage::downloading;
    return {std::move(feed), std::nullopt};
}

// Stops at the first failure and passes that error on unchanged. The release travels with the
// archive path because installDownloaded needs its manifest and checksum.
platform::Result<AgentToolsActions::Downloaded> AgentToolsActions::fetchAndDownload(const AgentToolsBackend& backend,
                                                                                    const std::string& feedURL) {
    auto release = backend.fetchLatest(feedURL);
    if (!release) return release.error();
    auto archive = backend.download(release.value());
    if (!archive) return archive.error();
    return Downloaded{std::move(release.value()), std::move(archive.value())};
}

std::optional<scan::LocalizedText> AgentToolsActions::downloadFinished(const platform::Result<Downloaded>& downloaded) {
    // installFailed also releases the stage, so the owner must not go on to installDownloaded.
    if (!downloaded) return installFailed(downloaded.error());
    m_state.stage = AgentToolsInstallStage::validating;
    return std::nullopt;
}

platform::Result<updates::AgentToolsInstallation> AgentToolsActions::installDownloaded(const AgentToolsBackend& backend,
                                                                                      const Downloaded& downloaded) {
    auto installed = backend.install(downloaded.archivePath, downloaded.release.manifest, downloaded.release.archiveSHA256);
    // Runs after install has returned, since install reads the archive, and on failure too, so a
    // failed install does not leave the download behind.
    backend.discardDownload(downloaded.archivePath);
    return installed;
}

std::optional<scan::LocalizedText> AgentToolsActions::feedInstallFinished(
    const Downloaded& downloaded, const platform::Result<updates::AgentToolsInstallation>& installed) {
    (void)downloaded;
    if (!installed) return installFailed(installed.error());
    // Takes the installation from the result itself, without another inspect.
    m_state.installation = AgentToolsInstallationState{AgentToolsInstallationState::Case::installed, installed.value(), {}};
    m_state.availableUpdate.reset();
    m_state.pathLink = m_backend.pathLinkStatus();
    m_state.statusDetail = installedText(installed.value().manifest);
    m_state.stage.reset();
    return std::nullopt;
}

bool AgentToolsActions::beginPackageInstall() {
    if (m_state.stage) return false;
    // There is nothing to download, so the stage starts at validating.
    m_state.stage = AgentToolsInstallStage::validating;
    return true;
}

platform::Result<updates::AgentToolsInstallation> AgentToolsActions::installPackage(const AgentToolsBackend& backend,
                                                                                   const std::string& archivePath) {
    // A file the user picked has no release to be compared with, so no manifest or checksum is
    // expected.
    return backend.install(archivePath, std::nullopt, std::nullopt);
}

std::optional<scan::LocalizedText> AgentToolsActions::packageInstallFinished(
    const platform::Result<updates::AgentToolsInstallation>& installed) {
    if (!installed) return installFailed(installed.error());
    m_state.installation = AgentToolsInstallationState{AgentToolsInstallationState::Case::installed, installed.value(), {}};
    m_state.statusDetail = installedText(installed.value().manifest);
    m_state.stage.reset();
    return std::nullopt;
}

scan::LocalizedText AgentToolsActions::installFailed(const platform::Error& error) {
    // Must come before the alert is built from the error only: refresh rewrites the status line to
    // what is installed now, so an earlier version that is still there shows again, and the
    // failure itself lives in the returned text.
    refresh();
    m_state.stage.reset();
    const std::string text = updates::errorText(error);
    return {"编程助手工具安装失败：" + scan::SystemMessageText::in(text, scan::AppResolvedLanguage::Chinese), "Agent Tools installation failed: " + text};
}

// An empty result means success or that another operation held the stage; the stage is released on
// both the success and the failure path.
std::optional<std::string> AgentToolsActions::remove() {
    if (m_state.stage) return std::nullopt;
    m_state.stage = AgentToolsInstallStage::removing;
    std::optional<std::string> alert;
    if (platform::Status removed = m_backend.removeStore(); removed) {
        refresh();
    } else {
        alert = updates::errorText(removed.error());
    }
    m_state.stage.reset();
    return alert;
}

std::optional<std::string> AgentToolsActions::link() {
    std::optional<std::string> alert;
    if (auto linked = m_backend.installPathLink(); linked) {
        m_state.statusDetail = {"已创建 ~/.local/bin/sorvi。", "Created ~/.local/bin/sorvi."};
    } else {
        alert = updates::errorText(linked.error());
    }
    // Read again after a failure as well, so the page shows the link as it is and not as the
    // action meant it to be.
    m_state.pathLink = m_backend.pathLinkStatus();
    return alert;
}

std::optional<std::string> AgentToolsActions::unlink() {
    std::optional<std::string> alert;
    if (platform::Status removed = m_backend.removePathLink(); removed) {
        m_state.statusDetail = {"已移除 ~/.local/bin/sorvi。", "Removed ~/.local/bin/sorvi."};
    } else {
        alert = updates::errorText(removed.error());
    }
    m_state.pathLink = m_backend.pathLinkStatus();
    return alert;
}

std::optional<std::string> AgentToolsActions::copyConfiguration(updates::AgentToolsConfigurationHost host,
                                                                updates::CleanupPermission permission) {
    // Asks the backend afresh and not the stored state, which may be older than the last change on
    // disk.
    if (m_backend.inspect().state != AgentToolsInstallationState::Case::installed) return std::nullopt;
    // The path names no version, so the copied snippet does not carry one either.
    const std::string executable = m_backend.rootPath() + "/current/bin/sorvi";
    auto snippet = updates::configurationSnippet(host, executable, permission);
    if (!snippet) return std::nullopt;
    const std::string name = hostName(host);
    m_state.statusDetail = {name + " 配置已复制。", name + " configuration copied."};
    return std::move(snippet.value());
}

std::string AgentToolsActions::hostName(updates::AgentToolsConfigurationHost host) {
    switch (host) {
        case updates::AgentToolsConfigurationHost::cursor: return "Cursor";
        case updates::AgentToolsConfigurationHost::codex: return "Codex";
        case updates::AgentToolsConfigurationHost::claudeCode: return "Claude Code";
    }
    // Reached only by a value outside the three enumerators.
    return "Cursor";
}

}  // namespace sorvi::appmodel
