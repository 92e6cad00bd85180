#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvi::platform {

// The places of a home that belong to the desktop as a whole, never to one application.
//
// Applications keep their data in a folder of their own name directly inside the XDG base
// folders ("~/.config/obsidian", "~/.local/share/krita"), so a child of those folders is tied
// to an application by its name. But the same folders also hold what the freedesktop
// specifications and the common desktops share between all applications: the installed
// desktop entries, icons, fonts, MIME database, themes, sounds, autostart entries, user
// services, the user-dirs and mimeapps files, the keyrings, the Trash, the Flatpak
// installation, and the user's own folders. An application named "Fonts" or "Icons" must never
// take "~/.local/share/fonts" or "~/.local/share/icons" with it. This is the one list of them.
class SharedDesktopFolders {
public:
    // `bases`: the XDG base folders (configuration, data, cache, state, ...); `kept`: folders that
    // are never an item of anyone (the home, the base folders themselves, the user folders).
    SharedDesktopFolders(std::vector<std::string> bases, std::vector<std::string> kept);

    // True for a shared name directly inside a base folder (compared in ASCII lower case, as
    // the names are case-sensitive on disk but an application's name is matched without case),
    // and for a path that is, or holds, one of the kept folders.
    [[nodiscard]] bool contains(std::string_view path) const;

    // The shared name test alone ("fonts", "gtk-3.0", "mimeapps.list").
    [[nodiscard]] static bool isSharedName(std::string_view name);

private:
    std::vector<std::string> m_bases;
    std::vector<std::string> m_kept;
};

}  // namespace sorvi::platform
