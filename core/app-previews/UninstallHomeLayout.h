#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HomeLayout.h"
#include "platform/LinuxApplications.h"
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
    // On the Linux desktop the containers folder is Flatpak's per-application data folder and
    // the saved application state folder is the XDG state folder ($XDG_STATE_HOME).
    [[nodiscard]] std::vector<std::string> locate(std::string_view designed) const;

    // A place the desktop shares between applications (platform::HomeLayout::isSharedDesktopPlace).
    [[nodiscard]] bool isSharedDesktopPlace(std::string_view path) const { return m_layout.isSharedDesktopPlace(path); }

    [[nodiscard]] LaunchAgentFormat launchAgentFormat() const noexcept { return m_format; }
    [[nodiscard]] const std::string& launchAgentsFolder() const noexcept { return m_agentsFolder; }
    [[nodiscard]] const std::string& disabledAgentsArchive() const noexcept { return m_archiveFolder; }
    // The system's autostart folders ($XDG_CONFIG_DIRS/autostart, by default /etc/xdg/autostart):
    // never listed, but a user entry of the same name overrides the system entry, so disabling
    // such an entry must keep it in place (marked hidden) rather than move it away.
    [[nodiscard]] const std::vector<std::string>& systemAutostartFolders() const noexcept { return m_systemAutostart; }
    [[nodiscard]] UninstallHomeLayout withSystemAutostartFolders(std::vector<std::string> folders) const;
    // The system's autostart folders $XDG_CONFIG_DIRS names, most important first (only absolute
    // ones); /etc/xdg/autostart when it names none.
    [[nodiscard]] static std::vector<std::string> systemAutostartFoldersOf(const platform::Environment& environment);
    // The home's own applications folder ("Applications" below home), read as designed.
    [[nodiscard]] std::optional<std::string> userApplicationsFolder() const;

    // True when installed applications live in the designed application folders, so any item
    // that no application claims really is an orphan. On Linux a home holds many folders of
    // programs that no application list knows; there only a Flatpak data folder whose id no
    // installed Flatpak has is an orphan (see orphanFolder).
    [[nodiscard]] bool knowsInstalledApplications() const noexcept {
        return m_format == LaunchAgentFormat::PropertyList;
    }
    // The Linux desktop's application places (AppImages, Flatpaks, their owners); none in the
    // designed layout.
    [[nodiscard]] const std::optional<platform::LinuxApplicationFolders>& linuxApplications() const noexcept {
        return m_linuxApplications;
    }
    // The same layout with other application places (tests inject system folders).
    [[nodiscard]] UninstallHomeLayout withLinuxApplications(platform::LinuxApplicationFolders folders) const;
    // The one folder whose unclaimed items are orphans on a layout that does not know every
    // installed application (Flatpak's data folders); none otherwise.
    [[nodiscard]] std::optional<std::string> orphanFolder() const;

private:
    platform::HomeLayout m_layout;
    LaunchAgentFormat m_format = LaunchAgentFormat::PropertyList;
    std::string m_agentsFolder;
    std::string m_archiveFolder;
    std::optional<platform::LinuxApplicationFolders> m_linuxApplications;
    std::vector<std::string> m_systemAutostart;
};

}  // namespace sorvi::apppreviews
