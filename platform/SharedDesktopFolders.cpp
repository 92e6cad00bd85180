#include "platform/SharedDesktopFolders.h"

#include <algorithm>
#include <array>

#include "platform/Paths.h"
#include "platform/TextFields.h"

namespace sorvi::platform {

namespace {

// Below $XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_CACHE_HOME and $XDG_STATE_HOME. From the
// freedesktop specifications (desktop entries, icon themes, the MIME database, sounds,
// autostart, the Trash, thumbnails, menus, recent files, user-dirs, mimeapps), from systemd and
// Flatpak, and from the common desktops (GTK settings, dconf, keyrings, fontconfig, the GnuPG and
// SSH folders some setups move here, and the user folders' usual names).
constexpr std::array<std::string_view, 40> kSharedNames{
    "applications",     "icons",           "fonts",          "mime",          "themes",
    "sounds",           "autostart",       "systemd",        "environment.d", "fontconfig",
    "dconf",            "keyrings",        "trash",          "flatpak",       "user-dirs.dirs",
    "user-dirs.locale", "user-dirs.conf",  "mimeapps.list",  "menus",         "desktop-directories",
    "thumbnails",       "recently-used.xbel", "gnupg",       "ssh",           "pki",
    "dbus-1",           "xdg-desktop-portal", "pulse",       "pipewire",      "wireplumber",
    "gvfs-metadata",    "desktop",         "documents",      "downloads",     "music",
    "pictures",         "videos",          "public",         "templates",     "backgrounds"};

}  // namespace

SharedDesktopFolders::SharedDesktopFolders(std::vector<std::string> bases, std::vector<std::string> kept) {
    for (auto& base : bases) {
        if (std::string standard = standardizePath(base); !standard.empty()) m_bases.push_back(std::move(standard));
    }
    for (auto& folder : kept) {
        if (std::string standard = standardizePath(folder); !standard.empty()) m_kept.push_back(std::move(standard));
    }
    for (const auto& base : m_bases) m_kept.push_back(base);
}

bool SharedDesktopFolders::isSharedName(std::string_view name) {
    const std::string lowered = asciiLowercased(name);
    if (lowered.starts_with("gtk-")) return true;
    return std::find(kSharedNames.begin(), kSharedNames.end(), std::string_view(lowered)) != kSharedNames.end();
}

bool SharedDesktopFolders::contains(std::string_view path) const {
    const std::string standard = standardizePath(path);
    if (standard.empty()) return false;
    // A folder that is or holds a kept folder: taking it would take that folder too.
    if (std::any_of(m_kept.begin(), m_kept.end(), [&](const std::string& kept) { return isWithin(kept, standard); })) {
        return true;
    }
    const std::string parent = parentPath(standard);
    return std::find(m_bases.begin(), m_bases.end(), parent) != m_bases.end() && isSharedName(lastComponent(standard));
}

}  // namespace sorvi::platform
