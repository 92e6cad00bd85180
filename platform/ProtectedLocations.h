#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Paths.h"

namespace sorvi::platform {

// This platform's folders that no cleanup may ever plan: the operating system's own trees,
// the places volumes are mounted, the user's home skeleton, private data (keys, passwords,
// mail and browser profiles), shell start-up files, the application's own data, and every
// Trash's bookkeeping. The one table of them: every removal check reads it from here. The private
// folders of the base folders come from the one list of the names the desktop owns there
// (DesktopOwnedNames.h: nobody's leftover, and the private ones never cleaned).
//
// Paths are standardised and absolute; comparisons are the caller's (the plan policy compares
// them lowercased, which only ever protects more).
struct ProtectedLocations {
    // The folder and everything below it.
    std::vector<std::string> trees;
    // The folder itself; what lies inside it is not protected by this entry.
    std::vector<std::string> keptWhole;
    // Folders whose direct children are mount points or other users' homes: each child itself.
    std::vector<std::string> childrenKeptWhole;

    // The table for one user's folders (home, and the XDG data, cache, config and state homes); the
    // user folders the user-dirs file of the config home names are kept whole too.
    [[nodiscard]] static ProtectedLocations forUser(const UserFolders& folders);

    // The user's folders for a home given by a caller: the XDG variables of the process count
    // only when `home` is the process's own $HOME; otherwise their defaults below `home`.
    [[nodiscard]] static UserFolders foldersForHome(std::string_view home, const Environment& environment);

    // True for a per-volume Trash ("<top>/.Trash-<uid>", "<top>/.Trash/<uid>") or its "files"
    // or "info" folder: the Trash's records live there, so the folder itself must stay.
    [[nodiscard]] static bool isVolumeTrashFolder(std::string_view path);

    // True when `path` (standardised) is one of the locations above.
    [[nodiscard]] bool protects(std::string_view path) const;
};

// Folders of a home (relative to it) that the system guards behind a per-application
// permission; an analysis of the home itself leaves them out so it never runs into that
// guard. This platform guards none: Desktop, Documents and Downloads are ordinary folders
// and are measured like any other.
[[nodiscard]] inline std::span<const std::string_view> permissionGuardedHomeFolders() { return {}; }

}  // namespace sorvi::platform
