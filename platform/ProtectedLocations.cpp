#include "platform/ProtectedLocations.h"

#include <algorithm>
#include <array>

#include "platform/DesktopOwnedNames.h"
#include "platform/TextFields.h"
#include "platform/UserDirs.h"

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
// folders of the base folders are privateBaseFolderNames().
constexpr auto kHomePrivate = std::to_array<std::string_view>({
    ".ssh", ".gnupg", ".password-store", ".pki", "Mail", ".thunderbird",
    // Browser profiles kept at the home's top level: Firefox and its forks.
    ".mozilla", ".librewolf", ".waterfox", ".floorp", ".zen", ".moonchild productions",
    // Shells' start-up folders kept there.
    ".elvish"});

// Shell and session start-up files and shell histories at the home's top level.
constexpr auto kHomeStartupFiles = std::to_array<std::string_view>({
    ".profile", ".bashrc", ".bash_profile", ".bash_login", ".bash_logout", ".bash_aliases", ".bash_history",
    ".zshrc", ".zshenv", ".zprofile", ".zlogin", ".zlogout", ".zsh_history", ".kshrc", ".mkshrc", ".sh_history",
    ".cshrc", ".tcshrc", ".login", ".logout", ".history", ".xonshrc", ".inputrc", ".gitconfig", ".netrc",
    ".Xauthority", ".xinitrc", ".xprofile", ".xsession", ".Xresources", ".pam_environment", ".forward"});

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
        for (const std::string_view name : privateBaseFolderNames()) table.trees.push_back(appendComponent(base, name));
    }
    // The user folders where the user-dirs file puts them (another language's names, another
    // place): kept whole like their English names above.
    if (!folders.configHome.empty()) {
        for (const auto& folder : parseUserDirs(readUserDirsFile(folders.configHome), home)) {
            if (folder && *folder != standardizePath(home)) table.keptWhole.push_back(*folder);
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
