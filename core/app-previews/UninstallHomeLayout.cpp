/*
 * Maps designed macOS-style home locations to real folders for an uninstall scan, and holds the
 * places of launch agents and applications. Static functions fill in a value: designed() maps
 * below a given home, linuxDesktop() builds from base folders, and forThisMachine() starts from
 * linuxDesktop() and replaces what the environment can override. locate() answers for two Linux
 * folders itself and leaves the rest to the platform layout. The "with" methods change a copy, so
 * an existing value stays as it was.
 */
#include "core/app-previews/UninstallHomeLayout.h"

#include <optional>
#include <utility>

#include "platform/TextFields.h"

namespace sorvi::apppreviews {

namespace {

// A designed location can have several places; the first is used where one folder is needed, and
// an empty string means there is none.
std::string firstLayoutPlace(const platform::HomeLayout& layout, std::string_view designed) {
    const auto places = layout.locate(designed);
    return places.empty() ? std::string() : places.front();
}

}  // namespace

UninstallHomeLayout::UninstallHomeLayout() : m_layout(platform::HomeLayout::macOS("")) {}

UninstallHomeLayout UninstallHomeLayout::designed(std::string_view home) {
    UninstallHomeLayout result;
    result.m_layout = platform::HomeLayout::macOS(home);
    result.m_format = LaunchAgentFormat::PropertyList;
    result.m_agentsFolder = firstLayoutPlace(result.m_layout, "Library/LaunchAgents");
    result.m_archiveFolder = firstLayoutPlace(result.m_layout, "Library/Application Support/Sorvi/DisabledLaunchAgents");
    return result;
}

UninstallHomeLayout UninstallHomeLayout::linuxDesktop(const platform::UserFolders& folders,
                                                      std::string_view userDirsText) {
    UninstallHomeLayout result;
    result.m_layout = platform::HomeLayout::linuxDesktop(folders, userDirsText);
    result.m_format = LaunchAgentFormat::AutostartEntry;
    result.m_agentsFolder = platform::appendComponent(platform::standardizePath(folders.configHome), "autostart");
    result.m_archiveFolder = platform::appendComponent(folders.applicationData(), "DisabledLaunchAgents");
    result.m_linuxApplications = platform::LinuxApplicationFolders::forUser(folders);
    result.m_systemAutostart = {"/etc/xdg/autostart"};
    return result;
}

platform::Result<UninstallHomeLayout> UninstallHomeLayout::forThisMachine(const platform::Environment& environment) {
    auto folders = platform::UserFolders::fromEnvironment(environment);
    if (!folders) return folders.error();
    auto layout = platform::HomeLayout::forThisMachine(environment);
    if (!layout) return layout.error();
    // Supplies the agent, archive and application folders; its home layout is replaced in the next
    // step by the one read from the environment.
    UninstallHomeLayout result = linuxDesktop(folders.value());
    result.m_layout = std::move(layout).value();
    // Flatpak's own override of the system-wide installation; only an absolute folder counts.
    if (const auto system = environment("FLATPAK_SYSTEM_DIR"); system && !system->empty() && system->front() == '/') {
        // linuxDesktop() has set m_linuxApplications, so the access is defined. With
        // FLATPAK_SYSTEM_DIR=/srv/flatpak the list becomes just /srv/flatpak/app.
        result.m_linuxApplications->systemFlatpakApplications = {platform::standardizePath(*system + "/app")};
    }
    result.m_systemAutostart = systemAutostartFoldersOf(environment);
    return result;
}

std::vector<std::string> UninstallHomeLayout::systemAutostartFoldersOf(const platform::Environment& environment) {
    // The configuration folders of the system, most important first; only absolute ones count.
    std::vector<std::string> autostart;
    if (const auto dirs = environment("XDG_CONFIG_DIRS"); dirs && !dirs->empty()) {
        // "/etc/xdg:conf:/opt/xdg" gives /etc/xdg/autostart and /opt/xdg/autostart; "conf" is
        // relative and skipped. Parts are non-empty, so front() is defined.
        for (const auto dir : platform::splitNonEmpty(*dirs, ":")) {
            if (dir.front() != '/') continue;
            const std::string folder = platform::standardizePath(std::string(dir) + "/autostart");
            if (!folder.empty()) autostart.push_back(folder);
        }
    }
    // Also reached when the variable is set but names no absolute folder.
    if (autostart.empty()) autostart.push_back("/etc/xdg/autostart");
    return autostart;
}

std::vector<std::string> UninstallHomeLayout::locate(std::string_view designed) const {
    // On the Linux desktop two of an application's folders lie where no other feature looks:
    // Flatpak's per-application data folders and the XDG state folder.
    const std::pair<std::string_view, std::optional<std::string>> linuxFolders[] = {
        {"Library/Containers",
         m_linuxApplications && !m_linuxApplications->flatpakDataContainers.empty()
             ? std::optional<std::string>(m_linuxApplications->flatpakDataContainers)
             : std::nullopt},
        {"Library/Saved Application State",
         m_linuxApplications ? m_layout.baseFolderPlace(".local/state") : std::nullopt},
    };
    for (const auto& [prefix, folder] : linuxFolders) {
        // The prefix must end at a component border, so "Library/ContainersOld" does not match. A
        // Linux folder that is unset is skipped as well, and the platform layout answers.
        if (!folder || !designed.starts_with(prefix) ||
            (designed.size() != prefix.size() && designed[prefix.size()] != '/')) {
            continue;
        }
        // The same rule as every designed location: no empty, "." or ".." component.
        for (const auto part : platform::splitNonEmpty(designed, "/")) {
            if (part == "." || part == "..") return {};
        }
        // splitNonEmpty() drops empty parts, so a double or trailing slash passes the loop above
        // and has to be caught here.
        if (designed.find("//") != std::string_view::npos || designed.ends_with('/')) return {};
        // The remainder keeps its leading slash: "Library/Containers/org.foo.App" appends
        // "/org.foo.App" to the Flatpak data folder.
        const std::string place = platform::standardizePath(*folder + std::string(designed.substr(prefix.size())));
        if (place.empty()) return {};
        return {place};
    }
    return m_layout.locate(designed);
}

UninstallHomeLayout UninstallHomeLayout::withSystemAutostartFolders(std::vector<std::string> folders) const {
    UninstallHomeLayout result = *this;
    result.m_systemAutostart = std::move(folders);
    return result;
}

UninstallHomeLayout UninstallHomeLayout::withLinuxApplications(platform::LinuxApplicationFolders folders) const {
    UninstallHomeLayout result = *this;
    result.m_linuxApplications = std::move(folders);
    return result;
}

std::optional<std::string> UninstallHomeLayout::orphanFolder() const {
    if (!m_linuxApplications || m_linuxApplications->flatpakDataContainers.empty()) return std::nullopt;
    // Standardized, since the uninstall scan compares it as plain text with the parent of each
    // unclaimed path.
    return platform::standardizePath(m_linuxApplications->flatpakDataContainers);
}

std::optional<std::string> UninstallHomeLayout::userApplicationsFolder() const {
    std::string folder = firstLayoutPlace(m_layout, "Applications");
    if (folder.empty()) return std::nullopt;
    return folder;
}

}  // namespace sorvi::apppreviews
