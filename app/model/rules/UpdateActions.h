#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/model/rules/StatusLine.h"
#include "core/updates/UpdateFeed.h"
#include "core/updates/UpdateInstaller.h"
#include "platform/Result.h"

namespace sorvi::appmodel {

enum class CheckAnnouncement { Silent, Announced };

// The self-updater's state as the window shows it, and the decisions of the update actions.
// Holds no installer and does no I/O: the owner fetches the feed and drives the installer,
// handing each result here. Main thread only.
class UpdateActions {
public:
    struct State {
        bool isChecking = false;
        scan::LocalizedText statusDetail{"还没有检查更新。", "Updates have not been checked yet."};
        std::optional<std::string> latestVersionText;
        std::optional<std::string> downloadURL;
        std::optional<std::string> downloadSHA256;
        std::string downloadVersion;  // the feed's version the signed package must carry
        updates::UpdateInstallerState installer;
        bool showingSheet = false;
        friend bool operator==(const State&, const State&) = default;
    };

    struct CheckEffects {
        std::optional<StatusLine> status;  // only for an announced check
        std::optional<std::string> alert;  // only for an announced check that failed
    };

    enum class DownloadRequest { Ignore, ShowSheet, Start };
    enum class InstallRequest { Start, RefusedTaskRunning, NotReady };

    [[nodiscard]] const State& state() const noexcept { return m_state; }

    // What an installation without an update feed says instead of checking.
    [[nodiscard]] static const scan::LocalizedText& notSetUpText();
    // A check without a feed only says so (notSetUpText as the status line); returns whether
    // the fetch is to run.
    [[nodiscard]] bool beginCheck(bool feedConfigured);
    [[nodiscard]] CheckEffects finishCheck(const platform::Result<updates::UpdateInfo>& fetched,
                                           std::string_view runningVersion,
                                           const std::optional<std::string>& runningBuild, CheckAnnouncement announcement);

    // Start: the sheet shows and the state is downloading at 0; the owner starts the download
    // of state().downloadURL.
    [[nodiscard]] DownloadRequest requestDownload();
    // A report of the installer (any order the main thread receives them in).
    void applyInstallerReport(const updates::UpdateInstallerState& reported);
    // The sheet's buttons.
    void cancelDownload();
    void closeAfterFailure();
    void closeSheet();
    // "Restart & Install": refused while a plugin task runs, since quitting would cut it off.
    [[nodiscard]] InstallRequest requestInstall(TaskActivity activity) const;

    [[nodiscard]] static scan::LocalizedText installRefusedText();

private:
    State m_state;
};

}  // namespace sorvi::appmodel
