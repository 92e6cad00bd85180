#include "platform/ProtectedLocations.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include "platform/HomeLayout.h"
#include "platform/TextFields.h"

namespace sorvi::platform {

namespace {

// The system's own trees: nothing in them is the user's to clean.
constexpr std::array<std::string_view, 20> kSystemTrees{
    "/etc",      "/boot",     "/lib",      "/lib32",   "/lib64",        "/libx32", "/usr",
    "/bin",      "/sbin",     "/dev",      "/proc",    "/sys",          "/run",    "/snap",
    "/root",     "/opt",      "/srv",      "/var/lib", "/var/spool",    "/var/mail"};

// System folders that hold things a user may own (temporary files, logs): the folder stays.
constexpr std::array<std::string_view, 9> kSystemKeptWhole{"/home", "/mnt",     "/media",   "/tmp",     "/var",
                                                           "/var/tmp", "/var/log", "/var/cache", "/lost+found"};

// Mount points and other users' homes sit directly inside these.
constexpr std::array<std::string_view, 3> kMountParents{"/home", "/mnt", "/media"};

// The home's skeleton, relative to the home.
constexpr std::array<std::string_view, 17> kHomeKeptWhole{
    ".config", ".local",  ".local/share", ".local/state", ".local/bin", ".cache", "Desktop",  "Documents", "Downloads",
    "Music",   "Pictures", "Public",      "Templates",    "Videos",     "snap",   ".var",     ".var/app"};

// Private data, relative to the home: keys, passwords, mail and browser profiles. The private
// folders of the base folders are in kOwnedNames.
constexpr std::array<std::string_view, 7> kHomePrivate{".ssh",     ".gnupg",       ".password-store", ".pki",
                                                       ".mozilla", ".thunderbird", "Mail"};

// How a name of kOwnedNames is compared with an entry's name (both in ASCII lower case).
enum class NameMatch {
    Exact,   // the whole name
    Prefix,  // the name starts with it ("plasma" takes "plasmashellrc")
    Word,    // the whole name, or its start followed by anything but a letter ("kde" takes "kde4"
             // and "kde.org", never "kdenlive")
};

// Whose the entry of a base folder with a name of kOwnedNames is.
enum class NameOwner {
    Desktop,  // the desktop's, a service's or a shared tool's: never one application's leftover
    Private,  // the user's private data as well: no cleanup plans it (matched Exact only)
};

struct OwnedName {
    std::string_view name;
    NameMatch match;
    NameOwner owner = NameOwner::Desktop;
};

using enum NameMatch;

// The entries of the base folders ($XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME,
// $XDG_STATE_HOME) that belong to the desktop as a whole. An application keeps its data in a
// folder of its own name there, so a child of a base folder is tied to an application by its
// name; these must never be, whatever an application is called ("Fonts", "Session", "Git").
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
    // The session's services: systemd, D-Bus, settings, Flatpak, sound, file-system and
    // accessibility services, online accounts, input methods, speech.
    {"systemd", Exact}, {"environment.d", Exact}, {"dbus-1", Exact}, {"dconf", Exact}, {"flatpak", Exact},
    {"pulse", Word}, {"pipewire", Word}, {"wireplumber", Exact}, {"gvfs", Word}, {"at-spi", Prefix},
    {"goa", Word}, {"ibus", Word}, {"fcitx", Word}, {"speech-dispatcher", Exact}, {"geoclue", Word},
    // The desktops, their shells, window managers and indexers.
    {"gnome", Word}, {"mutter", Word}, {"gdm", Word}, {"monitors.xml", Exact}, {"monitors.xml~", Exact},
    {"tracker", Word}, {"kde", Word}, {"kdeglobals", Exact}, {"kdedefaults", Exact}, {"kded", Prefix},
    {"plasma", Prefix}, {"kwin", Prefix}, {"ksmserver", Prefix}, {"kglobalshortcuts", Prefix},
    {"kscreen", Prefix}, {"kactivitymanagerd", Prefix}, {"krunner", Prefix}, {"khotkeys", Prefix},
    {"kcminput", Prefix}, {"kxkb", Prefix}, {"ktimezoned", Prefix}, {"kaccess", Prefix}, {"bluedevil", Prefix},
    {"powermanagementprofilesrc", Exact}, {"breezerc", Exact}, {"baloo", Prefix}, {"akonadi", Prefix},
    {"xfce", Word}, {"xfconf", Word}, {"lxqt", Word}, {"lxsession", Word}, {"lxpanel", Word}, {"lxde", Word},
    {"openbox", Word}, {"cinnamon", Word}, {"mate", Word}, {"budgie", Word}, {"deepin", Word}, {"cosmic", Word},
    {"xsettingsd", Word},
    // The toolkits' shared settings.
    {"gtk-", Prefix}, {"gtkrc", Word}, {"qtproject", Word}, {"trolltech.conf", Exact}, {"qt5ct", Exact},
    {"qt6ct", Exact}, {"fontconfig", Exact},
    // Graphics and media libraries every program loads, and the spelling dictionaries.
    {"mesa", Word}, {"vulkan", Word}, {"nvidia", Word}, {"gstreamer", Word}, {"enchant", Exact},
    // Tools every program shares: Git, Python and its packages, the container tools, the
    // JavaScript and Go build caches.
    {"git", Exact}, {"python", Word}, {"pip", Exact}, {"matplotlib", Exact}, {"containers", Exact},
    {"go-build", Exact}, {"node-gyp", Exact}, {"typescript", Exact},
    // Private data: keys, passwords, wallets, mail.
    {"keyrings", Exact, NameOwner::Private}, {"gnupg", Exact, NameOwner::Private}, {"ssh", Exact, NameOwner::Private},
    {"pki", Exact, NameOwner::Private}, {"password-store", Exact, NameOwner::Private},
    {"kwalletd", Exact, NameOwner::Private}, {"evolution", Exact, NameOwner::Private},
});

bool matchesOwnedName(std::string_view lowered, const OwnedName& owned) {
    switch (owned.match) {
        case Exact: return lowered == owned.name;
        case Prefix: return lowered.starts_with(owned.name);
        case Word: {
            if (!lowered.starts_with(owned.name)) return false;
            const std::string_view rest = lowered.substr(owned.name.size());
            return rest.empty() || rest.front() < 'a' || rest.front() > 'z';
        }
    }
    return false;
}

// Shell and session start-up files at the home's top level.
constexpr std::array<std::string_view, 22> kHomeStartupFiles{
    ".bashrc",   ".bash_profile", ".bash_login", ".bash_logout", ".bash_history", ".profile",   ".zshrc",     ".zshenv",
    ".zprofile", ".zlogin",       ".zlogout",    ".zsh_history", ".inputrc",      ".gitconfig", ".netrc",     ".Xauthority",
    ".xinitrc",  ".xprofile",     ".xsession",   ".Xresources",  ".pam_environment", ".forward"};

std::string underHome(const std::string& home, std::string_view relative) {
    return standardizePath((home == "/" ? std::string() : home) + "/" + std::string(relative));
}

bool isAllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "<top>/.Trash-<digits>" or "<top>/.Trash/<digits>".
bool isVolumeTrashRoot(std::string_view path) {
    const std::string name = lastComponent(path);
    constexpr std::string_view dashed = ".trash-";
    if (name.size() > dashed.size() && equalsIgnoringAsciiCase(std::string_view(name).substr(0, dashed.size()), dashed) &&
        isAllDigits(std::string_view(name).substr(dashed.size()))) {
        return true;
    }
    return isAllDigits(name) && equalsIgnoringAsciiCase(lastComponent(parentPath(path)), ".trash");
}

}  // namespace

UserFolders ProtectedLocations::foldersForHome(std::string_view home, const Environment& environment) {
    const std::string standard = standardizePath(home);
    const std::optional<std::string> own = environment("HOME");
    if (own && standardizePath(*own) == standard) {
        if (auto folders = UserFolders::fromEnvironment(environment)) return folders.value();
    }
    const Environment homeOnly = [standard](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME") return standard;
        return std::nullopt;
    };
    if (auto folders = UserFolders::fromEnvironment(homeOnly)) return folders.value();
    return UserFolders{};
}

ProtectedLocations ProtectedLocations::forUser(const UserFolders& folders) {
    ProtectedLocations table;
    for (std::string_view tree : kSystemTrees) table.trees.emplace_back(tree);
    for (std::string_view folder : kSystemKeptWhole) table.keptWhole.emplace_back(folder);
    for (std::string_view parent : kMountParents) table.childrenKeptWhole.emplace_back(parent);
    table.keptWhole.emplace_back("/run/media");

    const std::string& home = folders.home;
    if (home.empty()) return table;
    for (std::string_view relative : kHomeKeptWhole) table.keptWhole.push_back(underHome(home, relative));
    for (std::string_view relative : kHomeStartupFiles) table.keptWhole.push_back(underHome(home, relative));
    for (std::string_view relative : kHomePrivate) table.trees.push_back(underHome(home, relative));
    // The private folders of the configuration, data and state folders, where the XDG variables
    // put them and at their defaults (caches are rebuilt, so the cache folder holds none).
    for (const std::string& base : {folders.configHome, folders.dataHome, folders.stateHome, underHome(home, ".config"),
                                    underHome(home, ".local/share"), underHome(home, ".local/state")}) {
        if (base.empty()) continue;
        for (const OwnedName& owned : kOwnedNames) {
            if (owned.owner == NameOwner::Private) table.trees.push_back(appendComponent(base, owned.name));
        }
    }
    // The user folders where the user-dirs file puts them (another language's names, another
    // place): kept whole like their English names above.
    if (!folders.configHome.empty()) {
        if (std::ifstream in(appendComponent(folders.configHome, "user-dirs.dirs"), std::ios::binary); in) {
            std::ostringstream text;
            text << in.rdbuf();
            for (const auto& folder : parseUserDirs(text.str(), home)) {
                if (folder && *folder != standardizePath(home)) table.keptWhole.push_back(*folder);
            }
        }
    }

    // The XDG homes may lie elsewhere; they are kept whole wherever they are.
    for (const std::string* base : {&folders.dataHome, &folders.cacheHome, &folders.configHome, &folders.stateHome}) {
        if (!base->empty()) table.keptWhole.push_back(*base);
    }
    if (!folders.dataHome.empty()) {
        table.trees.push_back(folders.applicationData());
        // The home Trash and its two halves: emptying goes item by item, record with item.
        const std::string trash = appendComponent(folders.dataHome, "Trash");
        for (const std::string& folder : {trash, trash + "/files", trash + "/info", trash + "/expunged"}) {
            table.keptWhole.push_back(folder);
        }
    }
    if (!folders.cacheHome.empty()) table.trees.push_back(folders.caches());
    if (!folders.configHome.empty()) table.trees.push_back(appendComponent(folders.configHome, "Sorvi"));
    return table;
}

bool ProtectedLocations::isDesktopOwnedName(std::string_view name) {
    const std::string lowered = asciiLowercased(name);
    return std::any_of(kOwnedNames.begin(), kOwnedNames.end(),
                       [&](const OwnedName& owned) { return matchesOwnedName(lowered, owned); });
}

bool ProtectedLocations::isVolumeTrashFolder(std::string_view path) {
    const std::string standard = standardizePath(path);
    if (standard.empty()) return false;
    if (isVolumeTrashRoot(standard)) return true;
    const std::string name = lastComponent(standard);
    return (name == "files" || name == "info") && isVolumeTrashRoot(parentPath(standard));
}

bool ProtectedLocations::protects(std::string_view path) const {
    const std::string standard = standardizePath(path);
    if (standard.empty() || standard == "/") return true;
    for (const std::string& tree : trees) {
        if (isWithin(standard, tree)) return true;
    }
    for (const std::string& folder : keptWhole) {
        if (standard == folder) return true;
    }
    for (const std::string& parent : childrenKeptWhole) {
        if (parentPath(standard) == parent) return true;
    }
    return isVolumeTrashFolder(standard);
}

}  // namespace sorvi::platform
