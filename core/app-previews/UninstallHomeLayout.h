#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/Result.h"

namespace sorvi::apppreviews {

// How launch agents are kept in a home folder.
enum class LaunchAgentFormat {
    // Property lists in Library/LaunchAgents, loaded and unloaded with launchctl.
    PropertyList,
    // Desktop autostart entries (*.desktop): the session starts them at log-in, so moving an
    // entry is all that disabling or restoring takes; no command runs.
    AutostartEntry,
};

// The home layout of one uninstall scan: the platform's home layout for the designed Library
// locations, plus where this platform keeps the user's launch agents and the archive of
// disabled ones. Tests use the designed layout to run macOS-like fixture homes; the
// application uses the layout of this machine. An immutable value.
class UninstallHomeLayout {
public:
    UninstallHomeLayout();  // maps nothing

    // Every designed location below `home` as written; agents are property lists in
    // Library/LaunchAgents, archived in Library/Application Support/Sorvi/DisabledLaunchAgents.
    [[nodiscard]] static UninstallHomeLayout designed(std::string_view home);
    // The Linux desktop layout for these base folders; launch agents are the autostart entries
    // in $XDG_CONFIG_HOME/autostart, archived in the application's own data folder.
    [[nodiscard]] static UninstallHomeLayout linuxDesktop(const platform::UserFolders& folders,
                                                          std::string_view userDirsText = {});
    // The layout of this machine from the environment. Fails only when $HOME is unusable.
    [[nodiscard]] static platform::Result<UninstallHomeLayout> forThisMachine(const platform::Environment& environment);

    [[nodiscard]] const std::string& home() const noexcept { return m_layout.home(); }
    // The absolute places of a designed home-relative location (platform::HomeLayout::locate):
    // possibly several, possibly none (which behaves like a folder that does not exist).
    [[nodiscard]] std::vector<std::string> locate(std::string_view designed) const { return m_layout.locate(designed); }

    [[nodiscard]] LaunchAgentFormat launchAgentFormat() const noexcept { return m_format; }
    [[nodiscard]] const std::string& launchAgentsFolder() const noexcept { return m_agentsFolder; }
    [[nodiscard]] const std::string& disabledAgentsArchive() const noexcept { return m_archiveFolder; }
    // The home's own applications folder ("Applications" below home), read as designed.
    [[nodiscard]] std::optional<std::string> userApplicationsFolder() const;

    // True when installed applications live in the designed application folders, so an item
    // that no application claims really is an orphan. On Linux no installed application is
    // known to the scan, and calling every item an orphan would offer live data for removal.
    [[nodiscard]] bool knowsInstalledApplications() const noexcept {
        return m_format == LaunchAgentFormat::PropertyList;
    }

private:
    platform::HomeLayout m_layout;
    LaunchAgentFormat m_format = LaunchAgentFormat::PropertyList;
    std::string m_agentsFolder;
    std::string m_archiveFolder;
};

}  // namespace sorvi::apppreviews
