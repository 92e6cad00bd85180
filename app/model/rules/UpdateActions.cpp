/*
 * Keeps the state behind the update controls and answers what the owner should do next. A check
 * runs from beginCheck, through the owner's fetch, to finishCheck, which stores what
 * requestDownload later needs. Installer reports then move the state on until requestInstall finds
 * it ready. The sheet's visibility is kept apart from the installer state, so hiding the sheet
 * need not end a download.
 */
#include "app/model/rules/UpdateActions.h"

#include "core/scan-model/SystemMessageText.h"
#include "core/updates/AgentToolsStoreError.h"

namespace sorvi::appmodel {

using updates::UpdateInstallerState;

namespace {
// An update service error gives its own description; any other error falls back to the general
// update text.
std::string updateErrorText(const platform::Error& error) {
    if (const auto service = updates::UpdateServiceError::from(error)) return service->description();
    return updates::errorText(error);
}
}  // namespace

const scan::LocalizedText& UpdateActions::notSetUpText() {
    static const scan::LocalizedText text{"这个安装没有设置更新。", "Updates are not set up for this installation."};
    return text;
}

bool UpdateActions::beginCheck(bool feedConfigured) {
    if (!feedConfigured) {
        // Without a feed the earlier result is withdrawn too: with no URL, requestDownload answers
        // Ignore. isChecking is not set, as no finishCheck is due to clear it.
        m_state.statusDetail = notSetUpText();
        m_state.latestVersionText.reset();
        m_state.downloadURL.reset();
        return false;
    }
    m_state.isChecking = true;
    return true;
}

// Call it once the fetch ends, failed or not, since it clears isChecking. A silent check still
// updates the stored state but returns empty effects.
UpdateActions::CheckEffects UpdateActions::finishCheck(const platform::Result<updates::UpdateInfo>& fetched,
                                                       std::string_view runningVersion,
                                                       const std::optional<std::string>& runningBuild,
                                                       CheckAnnouncement announcement) {
    CheckEffects effects;
    const bool announced = announcement == CheckAnnouncement::Announced;
    if (fetched) {
        const updates::UpdateInfo& info = fetched.value();
        // Version, URL and checksum are stored before the versions are compared, so they describe
        // the latest feed entry even when no update is available.
        m_state.latestVersionText = info.displayVersion();
        m_state.downloadURL = info.installableDownloadURL(runningVersion, runningBuild);
        m_state.downloadSHA256 = info.sha256;
        m_state.downloadVersion = info.version;
        if (updates::UpdateVersionComparator::isUpdateAvailable(runningVersion, runningBuild, info.version, info.build)) {
            const std::string version = info.displayVersion();
            m_state.statusDetail = {"发现新版本 " + version + "。", "New version available: " + version + "."};
            if (announced) effects.status = StatusLine{{"发现新版本", "Update Available"}, m_state.statusDetail};
        } else {
            m_state.statusDetail = {"当前已经是最新版。", "You are already on the latest version."};
            if (announced) effects.status = StatusLine{{"已是最新版", "Up to Date"}, m_state.statusDetail};
        }
    } else {
        const std::string text = updateErrorText(fetched.error());
        // A failure replaces only the status line; the version and URL of an earlier successful
        // check stay. The alert carries the text as it came, while the Chinese line passes it
        // through SystemMessageText.
        m_state.statusDetail = {"检查更新失败：" + scan::SystemMessageText::in(text, scan::AppResolvedLanguage::Chinese), "Update check failed: " + text};
        if (announced) effects.alert = text;
    }
    m_state.isChecking = false;
    return effects;
}

UpdateActions::DownloadRequest UpdateActions::requestDownload() {
    if (!m_state.downloadURL) return DownloadRequest::Ignore;
    switch (m_state.installer.state) {
        case UpdateInstallerState::Case::downloading:
        case UpdateInstallerState::Case::installing: return DownloadRequest::Ignore;
        // The download is already there, so the sheet is shown again instead of fetching twice.
        case UpdateInstallerState::Case::readyToInstall: m_state.showingSheet = true; return DownloadRequest::ShowSheet;
        case UpdateInstallerState::Case::idle:
        case UpdateInstallerState::Case::failed: break;
    }
    m_state.showingSheet = true;
    // Set before the owner starts, so a second request gets Ignore even if no report has arrived,
    // and the first progress reports are not taken for leftovers of a cancelled download.
    m_state.installer = UpdateInstallerState{UpdateInstallerState::Case::downloading, 0, {}};
    return DownloadRequest::Start;
}

void UpdateActions::applyInstallerReport(const UpdateInstallerState& reported) {
    // A progress report still in flight after a cancel must not bring the download back.
    if (reported.state == UpdateInstallerState::Case::downloading &&
        m_state.installer.state == UpdateInstallerState::Case::idle) {
        return;
    }
    m_state.installer = reported;
}

void UpdateActions::cancelDownload() {
    // The late-report check in applyInstallerReport relies on this default state being idle.
    m_state.installer = UpdateInstallerState{};
    m_state.showingSheet = false;
}

void UpdateActions::closeAfterFailure() {
    m_state.installer = UpdateInstallerState{};
    m_state.showingSheet = false;
}

// Leaves the installer state alone, so after "Later" a finished download can still be reopened
// through requestDownload.
void UpdateActions::closeSheet() { m_state.showingSheet = false; }

UpdateActions::InstallRequest UpdateActions::requestInstall(TaskActivity activity) const {
    // Readiness is checked first, so a running task is given as the reason only when there is
    // something to install.
    if (m_state.installer.state != UpdateInstallerState::Case::readyToInstall) return InstallRequest::NotReady;
    if (activity == TaskActivity::Running) return InstallRequest::RefusedTaskRunning;
    return InstallRequest::Start;
}

scan::LocalizedText UpdateActions::installRefusedText() {
    return {"有任务正在进行，请在任务完成后再安装更新。", "A task is running. Install the update when it finishes."};
}

}  // namespace sorvi::appmodel
