#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Paths.h"
#include "platform/Result.h"
#include "platform/UserDirs.h"

namespace sorvi::platform {

// Where this platform keeps, inside one user's home, the kinds of data the catalogues name.
//
// The catalogues (caches, logs, developer tools, applications, coding agents, editor chats)
// write every location the way a Mac user's home lays it out: relative to the home folder,
// with "Library/Caches/...", "Library/Application Support/...", "Movies" and so on. This
// class is the one place that turns such a *designed location* into the absolute folders
// where the running platform keeps the same kind of data. No other code spells a platform
// location; a new catalogue asks this object.
//
// Contract of `locate`:
//  - The input is a home-relative location with "/" between components ("Library/Caches",
//    ".npm", "Movies/Exports"). Components may carry glob characters ("JetBrains*"): they are
//    carried over byte for byte, so protection-list patterns map the same way as folders.
//  - The answer is a list of absolute, standardised locations, without duplicates, in a
//    stable order (the order of the layout's table). It may hold more than one place (one
//    kind of data split over two folders) or none.
//  - An empty answer means: this platform keeps no such data. Callers treat it exactly like
//    a folder that does not exist (no rows, no error, no size).
//  - Mapping is by prefix on whole components: a location below a mapped one maps below its
//    counterpart ("Library/Caches/pip" -> "$XDG_CACHE_HOME/pip"); the longest mapped prefix
//    wins. The answer is lexical only: nothing is read from disk, links are not followed,
//    and every protection that applies to a folder applies to the mapped folder unchanged.
//  - An input that is empty, absolute, or has an empty, "." or ".." component, or a NUL byte,
//    is not a designed location: the answer is empty, so bad input can never point outside
//    the places the layout knows.
//
// Two layouts exist. `macOS` answers every location as written below the home folder (used
// by tests that build Mac-like fixture homes). `linuxDesktop` follows the XDG base
// directories and user folders and where the catalogued tools really keep their data on
// Linux; a Mac-only location (Xcode, Safari, saved application state, system logs, ...) maps
// to none, and a location outside "Library" that is not a user folder (".npm",
// ".cargo/registry/cache", ".claude/cache") stays as written, as those tools use the same
// folders on both systems.
//
// A HomeLayout is an immutable value: cheap to copy, safe to share between threads.
class HomeLayout {
public:
    // The home folder as written: locations map to `home + "/" + location`.
    // `home` must be an absolute path; an invalid home gives a layout that maps nothing.
    [[nodiscard]] static HomeLayout macOS(std::string_view home);

    // The Linux layout for the given base folders. `userDirsText` is the content of
    // "$XDG_CONFIG_HOME/user-dirs.dirs" (empty when the file does not exist): the user folders
    // it names are used (they may carry another language's names, like "Téléchargements");
    // a folder it does not name falls back to its English name below home. A folder the file
    // sets to the home folder itself is switched off there and maps to none, so that a scan of
    // "Music" never becomes a scan of the whole home. `stateHome` is $XDG_STATE_HOME; empty (or
    // not absolute): the folders' state home, else "~/.local/state".
    [[nodiscard]] static HomeLayout linuxDesktop(const UserFolders& folders, std::string_view userDirsText,
                                                 std::string_view stateHome = {});

    // The layout of the machine this runs on (Linux): base folders from the environment
    // ($XDG_STATE_HOME included) and the user-dirs file read from the configuration folder. Fails
    // only when $HOME is unusable.
    [[nodiscard]] static Result<HomeLayout> forThisMachine(const Environment& environment);

    // The Linux layout of a home folder given alone: the XDG folders at their defaults below it
    // and the user-dirs file of its configuration folder. For a home that is not an absolute
    // path, a layout that maps nothing.
    [[nodiscard]] static HomeLayout forHome(std::string_view home);

    // The standardised home folder.
    [[nodiscard]] const std::string& home() const noexcept { return m_home; }

    // The absolute locations holding the kind of data `designed` names; see the contract above.
    [[nodiscard]] std::vector<std::string> locate(std::string_view designed) const;

    // Where this run keeps what a home-relative path names below an XDG base folder at its
    // default place (".cache/…", ".config/…", ".local/share/…", ".local/state/…"): the same path
    // below the run's own folder of that kind ($XDG_CACHE_HOME and so on), which is the path as
    // written when the folder is at its default. Nothing for a path below none of them, and on a
    // layout without XDG folders (the Mac one). Lexical, glob characters carried over byte for
    // byte, bad input answered with nothing, as for locate().
    [[nodiscard]] std::optional<std::string> baseFolderPlace(std::string_view homeRelative) const;

    // The user's own folder of this kind, standardised; std::nullopt when the platform has
    // none (switched off in the user-dirs file; a Mac has no templates folder).
    [[nodiscard]] std::optional<std::string> userFolder(UserFolder folder) const;
    // Every user folder the layout has, standardised, in UserFolder order.
    [[nodiscard]] std::vector<std::string> userFolders() const;
    // Where developer tools keep their own data in the home, standardised, in a stable order:
    // toolchains, package and module stores, build caches kept outside the cache folder and
    // emulator images. On a Mac "Library/Developer"; on Linux the tools' own folders at their
    // default places (".cargo", ".rustup", "go", ".gradle", ".m2", ".npm", ".android",
    // "Android/Sdk", ...). Lexical: nothing is read from disk, so a caller leaves out what does
    // not exist. At their default places none lies in a base or user folder: what a tool keeps in
    // $XDG_CACHE_HOME or $XDG_DATA_HOME belongs to those.
    [[nodiscard]] const std::vector<std::string>& developerFolders() const noexcept { return m_developer; }
    // Where the user's own applications are kept, standardised: on a Mac "Applications"; on
    // Linux "~/Applications" and "~/.local/bin" (AppImages) and the per-user Flatpak
    // installation ($XDG_DATA_HOME/flatpak). Lexical, like developerFolders().
    [[nodiscard]] const std::vector<std::string>& userApplicationFolders() const noexcept { return m_applications; }
    // The home's base folders, where applications keep their data, standardised: on Linux the
    // configuration, data, cache and state folders ($XDG_CONFIG_HOME, $XDG_DATA_HOME,
    // $XDG_CACHE_HOME, $XDG_STATE_HOME); on a Mac "Library/Caches" and "Library/Application
    // Support". Never an application's own data, never a project.
    [[nodiscard]] const std::vector<std::string>& baseFolders() const noexcept { return m_bases; }

    // True for a place of the home that the desktop shares between applications, never any one
    // application's data whatever its name: an entry directly inside a base folder (on Linux
    // also ~/.local/bin) that the desktop, its services or a common tool own
    // (isDesktopOwnedName), and a path that is, or holds, the home, a base
    // folder or a user folder.
    [[nodiscard]] bool isSharedDesktopPlace(std::string_view path) const;

    // The process names an application the catalogues name by its Mac name ("Google Chrome",
    // "Firefox", "Slack") runs under here ("chrome", "firefox", "firefox-esr", "slack"), for
    // comparison with the running processes. A name the layout does not know answers itself.
    // Never empty for a non-empty name.
    [[nodiscard]] std::vector<std::string> processNames(std::string_view applicationName) const;

    // One row of the location table: a designed prefix and the absolute places it maps to
    // (none = no counterpart). Exposed for diagnostics and tests only.
    struct Mapping {
        std::string designed;
        std::vector<std::string> places;
    };
    [[nodiscard]] const std::vector<Mapping>& mappings() const noexcept { return m_mappings; }

private:
    struct ProcessAlias {
        std::string application;
        std::vector<std::string> processes;
    };
    std::string m_home;
    std::vector<Mapping> m_mappings;
    std::vector<Mapping> m_baseDefaults;  // a base folder's default home-relative place -> the run's folder
    std::vector<ProcessAlias> m_processAliases;
    std::vector<std::optional<std::string>> m_userFolders;  // indexed by UserFolder
    std::vector<std::string> m_bases;
    std::vector<std::string> m_developer;
    std::vector<std::string> m_applications;
    // The folders whose entries isSharedDesktopPlace tests by name (none in the macOS layout).
    std::vector<std::string> m_sharedBases;
    // The places of `designed` through the row of `table` with the longest prefix of whole
    // components, the rest appended; `unmapped` when no row's prefix matches. Empty for bad input.
    enum class Unmapped { AsWritten, Nothing };
    [[nodiscard]] std::vector<std::string> placesThrough(const std::vector<Mapping>& table, std::string_view designed,
                                                         Unmapped unmapped) const;
};

}  // namespace sorvi::platform
