#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvi::platform {

// True for the name of an entry directly inside a base folder (the XDG configuration, data, cache
// and state folders) that the desktop, its services or a tool every program shares owns, never
// one application: what the freedesktop specifications share (desktop entries, icons, fonts, the
// MIME database, themes, sounds, autostart, menus, thumbnails, the Trash, the user-dirs and
// mimeapps files), systemd, D-Bus, Flatpak, the portals, the sound and input services, the
// desktops themselves and their own components (shells, window managers, file managers, session
// managers, indexers and activity logs: "gnome-shell", "plasmashellrc", "nautilus", "sessions",
// "zeitgeist", ...), the graphics and media libraries (Mesa, Vulkan, GStreamer), shared tools
// (Git, Python, the container tools), the user folders' usual names, the browsers' profiles
// (Chromium, Chrome, Brave, Vivaldi, Opera, Edge, Epiphany, ...), every shell's start-up files
// and history (fish, nushell, xonsh, ...), and private data (keyrings, GnuPG, SSH, mail).
//
// A name is compared in ASCII lower case (an application's name is matched without case), with
// blanks, hyphens and underscores alike (as an application's name is matched with its folders),
// as a whole name, or as a whole word at the start of the entry's name: a rule for "plasma" takes
// "plasma-org.kde.plasma.desktop-appletsrc" and "plasma_workspace", never "plasmatic", which is
// another word, and "pulse" is PulseAudio's folder alone, never "pulse-sms". A few names count in
// their own case alone: KDE's "session" folder, never the Session messenger's "Session". A tool's
// own folder named after it ("nvim", "htop", "Code") is no such name. This is the one list of them.
[[nodiscard]] bool isDesktopOwnedName(std::string_view name);

// `name` with each blank and underscore written as a hyphen: how the words of a name are joined
// never counts when a name is matched with an entry of a base folder ("Pulse SMS" is the name of
// "pulse-sms" and "pulse_sms"; "speech_dispatcher" is the speech service's as "speech-dispatcher").
[[nodiscard]] std::string namedAlike(std::string_view name);

// The names among them that are the user's private data (keyrings, GnuPG, mail, shells'
// start-up files and history, the Mozilla profile folder), in lower case: kept from every cleanup
// wherever they lie directly inside the configuration, data or state folder.
[[nodiscard]] std::vector<std::string_view> privateBaseFolderNames();

}  // namespace sorvi::platform
