#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Paths.h"

namespace sorvi::apppreviews {

// How launch agents are kept in a home folder.
enum class LaunchAgentFormat {
    // Property lists in Library/LaunchAgents, loaded and unloaded with launchctl.
    PropertyList,
    // Desktop autostart entries (*.desktop): the session starts them at log-in, so moving an
    // entry is all that disabling or restoring takes; no command runs.
    AutostartEntry,
};

// Where the uninstall scan finds the designed home-relative locations (application folders,
// the Library folders of leftovers, launch agents and the archive of disabled agents). Tests
// use the designed layout to run macOS-like fixture homes; the application uses the Linux one.
class UninstallHomeLayout {
public:
    // Every designed location lies below `home` as designed.
    [[nodiscard]] static UninstallHomeLayout designed(std::string_view home);
    // Linux keeps the same data in the XDG folders: caches in $XDG_CACHE_HOME, application
    // support in $XDG_DATA_HOME, preferences in $XDG_CONFIG_HOME, launch agents as autostart
    // entries in $XDG_CONFIG_HOME/autostart; the other Library folders have no counterpart.
    [[nodiscard]] static UninstallHomeLayout linuxFolders(platform::UserFolders folders);

    [[nodiscard]] const std::string& home() const noexcept { return m_folders.home; }
    [[nodiscard]] LaunchAgentFormat launchAgentFormat() const noexcept;
    // True when installed applications live in the designed application folders, so an item
    // that no application claims really is an orphan. On Linux no installed application is
    // known to the scan, and calling every item an orphan would offer live data for removal.
    [[nodiscard]] bool knowsInstalledApplications() const noexcept { return m_designed; }

    // The absolute location of a designed home-relative path ("Library/Caches",
    // "Library/Application Support/Sorvi/DisabledLaunchAgents"), or nothing when this
    // platform keeps no such data (which behaves like a folder that does not exist). The one
    // place where designed locations are resolved.
    [[nodiscard]] std::optional<std::string> locate(std::string_view designedRelative) const;

    friend bool operator==(const UninstallHomeLayout&, const UninstallHomeLayout&) = default;

private:
    platform::UserFolders m_folders;
    bool m_designed = true;
};

}  // namespace sorvi::apppreviews
