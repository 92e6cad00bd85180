#include "platform/DesktopOwnedNames.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/TextFields.h"

namespace sorvi::platform {

namespace {

// How a name of kOwnedNames is compared with an entry's name (both in ASCII lower case, blanks,
// hyphens and underscores alike: see namedAlike).
enum class NameMatch {
    Exact,      // the whole name
    ExactCase,  // the whole name in the case written here: KDE's "session", never the Session
                // messenger's "Session"
    Word,       // the whole name, or the name as the first word of the entry's name: followed by
                // anything but a letter ("kde" takes "kde4" and "kde.org", never "kdenlive")
    Prefix,     // the entry's name starts with it; only for names no other word begins with
                // ("kactivitymanagerd" takes "kactivitymanagerdrc" and "kactivitymanagerd-statsrc")
};

// Whose the entry of a base folder with a name of kOwnedNames is.
enum class NameOwner {
    Desktop,  // the desktop's, a service's, a browser's or a shared tool's: never one application's leftover
    Private,  // the user's private data as well: no cleanup plans it (matched Exact only)
};

struct OwnedName {
    std::string_view name;
    NameMatch match;
    NameOwner owner = NameOwner::Desktop;
};

using enum NameMatch;
constexpr NameOwner kPrivate = NameOwner::Private;

// The entries of the base folders ($XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME,
// $XDG_STATE_HOME) that belong to the desktop as a whole. An application keeps its data in a
// folder of its own name there, so a child of a base folder is tied to an application by its
// name; these must never be, whatever an application is called ("Fonts", "Sessions", "Git").
constexpr auto kOwnedNames = std::to_array<OwnedName>({
    // The freedesktop.org specifications: desktop entries, icons, fonts, the MIME database,
    // themes, sounds, autostart, menus, thumbnails, recent files, the user-dirs and mimeapps
    // files, the Trash, the portals and the other xdg- tools.
    {"applications", Exact}, {"icons", Exact}, {"fonts", Exact}, {"mime", Exact}, {"themes", Exact},
    {"sounds", Exact}, {"autostart", Exact}, {"autostart-scripts", Exact}, {"menus", Exact},
    {"desktop-directories", Exact}, {"thumbnails", Exact}, {"recently-used.xbel", Exact},
    {"user-places.xbel", Exact}, {"user-dirs.dirs", Exact}, {"user-dirs.locale", Exact}, {"user-dirs.conf", Exact},
    {"mimeapps.list", Exact}, {"trash", Exact}, {"trashrc", Exact}, {"backgrounds", Exact}, {"xdg-", Prefix},
    // The user folders' usual names.
    {"desktop", Exact}, {"documents", Exact}, {"downloads", Exact}, {"music", Exact}, {"pictures", Exact},
    {"videos", Exact}, {"public", Exact}, {"templates", Exact},
    // The session's services: systemd, D-Bus, settings, Flatpak, sound (PulseAudio's own folder:
    // "pulse-sms" is an application's; PipeWire's session manager keeps its state in
    // "wireplumber"), file-system and accessibility services, online accounts, input methods,
    // speech, the screen reader, contacts and chat accounts, and the display server's logs.
    {"systemd", Exact}, {"environment.d", Exact}, {"dbus-1", Exact}, {"dconf", Exact}, {"flatpak", Exact},
    {"pulse", Exact}, {"pipewire", Word}, {"wireplumber", Word}, {"gvfs", Word}, {"at-spi", Word},
    {"goa", Word}, {"ibus", Word}, {"fcitx", Word}, {"speech-dispatcher", Word}, {"geoclue", Word},
    {"orca", Word}, {"folks", Word}, {"telepathy", Word}, {"update-notifier", Word}, {"xorg", Exact},
    // The desktops, their shells, window managers, session managers, display managers, file
    // managers, settings, indexers and activity logs. KDE keeps the sessions its applications
    // saved in "session", Xfce its saved sessions in "sessions"; Ubuntu's session migration leaves
    // "session_migration-<desktop>"; SDDM keeps the session's log in "sddm".
    {"gnome", Word}, {"mutter", Word}, {"gdm", Word}, {"sddm", Word}, {"monitors.xml", Exact},
    {"monitors.xml~", Exact}, {"tracker", Word}, {"zeitgeist", Word}, {"session", ExactCase}, {"sessions", Exact},
    {"session_migration", Word},
    {"nautilus", Word}, {"nemo", Word}, {"caja", Word}, {"thunar", Word}, {"pcmanfm", Word}, {"libfm", Word},
    {"dolphin", Exact}, {"dolphinrc", Exact}, {"dolphinstaterc", Exact}, {"webkitgtk", Word},
    {"kde", Word}, {"kdeglobals", Exact}, {"kdedefaults", Exact}, {"kded", Prefix}, {"systemsettings", Prefix},
    {"plasma", Word}, {"plasmarc", Exact}, {"plasmashell", Prefix}, {"plasmanotify", Prefix},
    {"kwin", Prefix}, {"ksmserver", Prefix}, {"kglobalshortcuts", Prefix},
    {"kscreen", Prefix}, {"kactivitymanagerd", Prefix}, {"krunner", Prefix}, {"khotkeys", Prefix},
    {"kcminput", Prefix}, {"kxkb", Prefix}, {"ktimezoned", Prefix}, {"kaccess", Prefix}, {"bluedevil", Prefix},
    {"powerdevil", Prefix}, {"powermanagementprofilesrc", Exact}, {"breezerc", Exact}, {"baloo", Prefix},
    {"akonadi", Prefix},
    {"xfce", Word}, {"xfconf", Word}, {"xfwm", Word}, {"lxqt", Word}, {"lxsession", Word}, {"lxpanel", Word},
    {"lxde", Word}, {"openbox", Word}, {"cinnamon", Word}, {"muffin", Word}, {"mate", Word}, {"budgie", Word},
    {"deepin", Word}, {"cosmic", Word}, {"xsettingsd", Word}, {"i3", Exact}, {"sway", Exact}, {"hypr", Exact},
    // The toolkits' shared settings.
    {"gtk-", Prefix}, {"gtkrc", Word}, {"qtproject", Word}, {"trolltech.conf", Exact}, {"qt5ct", Exact},
    {"qt6ct", Exact}, {"fontconfig", Exact},
    // Graphics and media libraries every program loads, and the spelling dictionaries.
    {"mesa", Word}, {"vulkan", Word}, {"nvidia", Word}, {"gstreamer", Word}, {"enchant", Exact},
    // Tools every program shares: Git, Python and its packages, the container tools, the
    // JavaScript and Go build caches, and Nix with Home Manager, whose state folders hold the
    // user's profiles and generations.
    {"git", Exact}, {"python", Word}, {"pip", Exact}, {"matplotlib", Exact}, {"containers", Exact},
    {"go-build", Exact}, {"node-gyp", Exact}, {"typescript", Exact}, {"nix", Word}, {"nixpkgs", Exact},
    {"home-manager", Word},
    // The browsers' profiles (passwords, cookies, history), their beta and developer channels and
    // their flags files ("chromium-flags.conf") included. Their caches inside the profile are
    // cleaned by the browser rows, so only Mozilla's profile folder is kept from every cleanup as
    // well.
    {"chromium", Word}, {"google-chrome", Word}, {"bravesoftware", Word}, {"vivaldi", Word}, {"opera", Word},
    {"microsoft-edge", Word}, {"yandex-browser", Word}, {"epiphany", Word}, {"falkon", Word},
    {"qutebrowser", Word}, {"midori", Word}, {"librewolf", Word}, {"mozilla", Exact, kPrivate},
    // The shells' start-up files, functions and history.
    {"fish", Exact, kPrivate}, {"nushell", Exact, kPrivate}, {"xonsh", Exact, kPrivate}, {"elvish", Exact, kPrivate},
    {"zsh", Exact, kPrivate}, {"bash", Exact, kPrivate}, {"oils", Exact, kPrivate}, {"ion", Exact, kPrivate},
    {"tcsh", Exact, kPrivate}, {"ksh", Exact, kPrivate}, {"powershell", Exact, kPrivate},
    // Private data: keys, passwords, wallets, mail.
    {"keyrings", Exact, kPrivate}, {"gnupg", Exact, kPrivate}, {"ssh", Exact, kPrivate},
    {"pki", Exact, kPrivate}, {"password-store", Exact, kPrivate},
    {"kwalletd", Exact, kPrivate}, {"evolution", Exact, kPrivate},
});

// The names of kOwnedNames as they are compared, in the table's order.
const std::array<std::string, kOwnedNames.size()>& comparedOwnedNames() {
    static const auto names = [] {
        std::array<std::string, kOwnedNames.size()> out;
        for (std::size_t i = 0; i < kOwnedNames.size(); ++i) out[i] = namedAlike(kOwnedNames[i].name);
        return out;
    }();
    return names;
}

// Whether `alike` (an entry's name, namedAlike) or `lowered` (the same in ASCII lower case) is
// taken by the rule `owned`, whose name compares as `ownedName`.
bool matchesOwnedName(std::string_view alike, std::string_view lowered, const OwnedName& owned,
                      std::string_view ownedName) {
    switch (owned.match) {
        case Exact: return lowered == ownedName;
        case ExactCase: return alike == ownedName;
        case Prefix: return lowered.starts_with(ownedName);
        case Word: {
            if (!lowered.starts_with(ownedName)) return false;
            const std::string_view rest = lowered.substr(ownedName.size());
            return rest.empty() || rest.front() < 'a' || rest.front() > 'z';
        }
    }
    return false;
}

}  // namespace

std::string namedAlike(std::string_view name) {
    std::string alike(name);
    std::replace_if(alike.begin(), alike.end(), [](char c) { return c == ' ' || c == '_'; }, '-');
    return alike;
}

bool isDesktopOwnedName(std::string_view name) {
    const std::string alike = namedAlike(name);
    const std::string lowered = asciiLowercased(alike);
    const auto& names = comparedOwnedNames();
    for (std::size_t i = 0; i < kOwnedNames.size(); ++i) {
        if (matchesOwnedName(alike, lowered, kOwnedNames[i], names[i])) return true;
    }
    return false;
}

std::vector<std::string_view> privateBaseFolderNames() {
    std::vector<std::string_view> names;
    for (const OwnedName& owned : kOwnedNames) {
        if (owned.owner == NameOwner::Private) names.push_back(owned.name);
    }
    return names;
}

}  // namespace sorvi::platform
