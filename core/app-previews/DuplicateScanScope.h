#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvi::platform {
class FileInspector;
}

namespace sorvi::apppreviews {

// The folders a duplicate scan walks: standardised absolute paths, no two alike, none inside
// another, fewer components first and then in the Finder's name order. Also says which folders
// may be roots and which folders a scan never enters.
struct DuplicateScanScope {
    std::vector<std::string> roots;

    // Normalises any list of paths (relative ones against the current folder; paths that are
    // not usable at all are dropped).
    [[nodiscard]] static DuplicateScanScope make(const std::vector<std::string>& roots);
    [[nodiscard]] static DuplicateScanScope make(const std::vector<std::string>& roots,
                                                 const platform::FileInspector& files);

    // A real folder (not a symbolic link to one) that exists and that this process may read.
    [[nodiscard]] static bool isReadableRoot(std::string_view path);

    // Why `path` cannot be a root: it lies on a file system whose entries are the kernel's
    // (proc, sysfs, cgroup … told by its statfs type). std::nullopt for any other folder; one
    // that cannot be examined is left to isReadableRoot.
    [[nodiscard]] static std::optional<std::string> rootRefusal(std::string_view path);

    // A folder met below a root that the scan must not enter: hidden folders, application,
    // framework and bundle folders, photo libraries, node_modules and DerivedData, and the
    // system's own trees (/System, /Library, /private, /usr and anything starting with /bin or
    // /sbin). Kernel file systems are not named here: the walk recognises them by their type
    // wherever they are mounted, so shares and drives mounted below /run are scanned.
    // Roots themselves are never tested, so a folder picked inside such a tree is scanned.
    [[nodiscard]] static bool isExcludedDirectory(std::string_view path);
    // The part of that test on the system's trees alone: /System, /Library, /private, /usr and
    // anything starting with /bin or /sbin (the path standardised first).
    [[nodiscard]] static bool isSystemDirectory(std::string_view path);

    friend bool operator==(const DuplicateScanScope&, const DuplicateScanScope&) = default;
};

}  // namespace sorvi::apppreviews
