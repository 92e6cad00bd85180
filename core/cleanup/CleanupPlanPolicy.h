#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/CleanupPlan.h"
#include "core/cleanup/CleanupPlanError.h"
#include "core/scan-model/ScanItemSource.h"

namespace sorvi::platform {
struct FileStamp;
struct UserFolders;
}

namespace sorvi::cleanup {

class AllowedRootIndex;

// The absolute path with "." and ".." removed and no trailing "/"; a relative path is taken
// against the process's current folder. No link is followed. "" when no usable path results.
[[nodiscard]] std::string standardizedPlanPath(std::string_view path);

// Where the entry at a standardized path lies: its folder with every link resolved, then its
// own name (a final link is not followed: a removal acts on the link, never its target).
[[nodiscard]] std::string resolvedEntryPath(std::string_view standardizedPath);

// The identity of the object at `path`, read without following a final link (a link with its
// target); fails with unreadable carrying the path when a folder on its way refuses this user,
// else with missingIdentity.
[[nodiscard]] platform::Result<CleanupPlanIdentity, CleanupPlanError> readPlanIdentity(std::string_view path);

// The plan identity of an object stamped by the safe file-system layer, without a link's
// target; `path` decides the application-package kind of a folder (a name ending in ".app",
// case-sensitive).
[[nodiscard]] CleanupPlanIdentity planIdentityFromStamp(const platform::FileStamp& stamp, std::string_view path);

// The plan identity of the entry `name` of the folder open at `parentFd`, stamped as `stamp`,
// at `path`: planIdentityFromStamp with, for a link, its target read from that folder (none
// when it cannot be read, and such a link is never confirmed).
[[nodiscard]] CleanupPlanIdentity planIdentityOfEntry(int parentFd, std::string_view name,
                                                      const platform::FileStamp& stamp, std::string_view path);

// Decides whether one path may be planned at all: keeps out protected system, volume, home and
// personal-data locations, and anything outside the allowed roots, also through links.
// Stateless apart from the home folder; thread-safe; every call reads the file system afresh.
class CleanupPlanPolicy {
public:
    // The home's own folders (XDG data, cache, config) come from the process environment when
    // `homeDirectory` is the process's $HOME, otherwise from their defaults below it.
    explicit CleanupPlanPolicy(std::string_view homeDirectory);
    explicit CleanupPlanPolicy(const platform::UserFolders& folders);

    [[nodiscard]] const std::string& home() const noexcept { return m_home; }

    // Checks the standardized and the resolved path against the protected locations and the
    // allowed roots (standardized paths). Returns the matched root. Fails with protectedPath,
    // outsideAllowedScope or symbolicLink. A path named inside the home whose entry resolves to
    // a place outside it (a link at any level below the home) is refused with symbolicLink,
    // whatever root allows it: on every road, nothing named in the home is removed elsewhere.
    // With FinalLink::IsTheItem the path is a link removed as itself: it is checked where the
    // link lies (resolvedEntryPath), never where it leads.
    enum class FinalLink { Followed, IsTheItem };
    [[nodiscard]] platform::Result<std::string, CleanupPlanError> validate(
        std::string_view path, const scan::ScanItemSource& source, const std::vector<std::string>& allowedRoots,
        FinalLink finalLink = FinalLink::Followed) const;
    // The same checks for one of many paths under the same roots: the root is found through
    // the index (see AllowedRootIndex), with the answer the list gives.
    [[nodiscard]] platform::Result<std::string, CleanupPlanError> validate(
        std::string_view path, const scan::ScanItemSource& source, const AllowedRootIndex& allowedRoots,
        FinalLink finalLink = FinalLink::Followed) const;

    // The home with its links resolved (read now); empty without a home.
    [[nodiscard]] std::string resolvedHome() const;
    // True when `standardized` lies inside the home while `resolved` (its resolved entry path)
    // lies outside `resolvedHome`: the path leaves the home through a link.
    [[nodiscard]] bool leavesHome(std::string_view standardized, std::string_view resolved,
                                  std::string_view resolvedHome) const;

    // The protected-path test for one path and one feature; fails with protectedPath naming the
    // path as given.
    [[nodiscard]] platform::Result<void, CleanupPlanError> checkProtected(std::string_view path,
                                                                          scan::ScanFeature feature) const;

private:
    // A lowercased folder of the tables, and whether it is in the standard path form (then a
    // standard path is tested against it without standardizing either again).
    struct ProtectedFolder {
        std::string path;
        bool standard = false;
    };

    // The home's own kept-whole and private folders, lowercased, from m_lowercaseHome; then the
    // index of the protected folders.
    void prepareHomeFolders();
    // The path (lowercased; `standard`: in the standard form) lies at or below a folder of
    // m_trees or m_homePrivate.
    [[nodiscard]] bool liesInProtectedFolder(const std::string& lower, bool standard) const;

    // validate, with the root found in `allowedRoots` through `index` when there is one.
    [[nodiscard]] platform::Result<std::string, CleanupPlanError> validateUnder(
        std::string_view path, const scan::ScanItemSource& source, const std::vector<std::string>& allowedRoots,
        const AllowedRootIndex* index, FinalLink finalLink) const;

    std::string m_home;
    std::string m_lowercaseHome;
    // This platform's protected locations for the home, lowercased like every path compared.
    std::vector<ProtectedFolder> m_trees;
    std::vector<std::string> m_keptWhole;
    std::vector<std::string> m_childrenKeptWhole;
    // "<home>/<folder>" for the folders kept whole and the private folders of the home.
    std::vector<std::string> m_homeKeptWhole;
    std::vector<ProtectedFolder> m_homePrivate;
    // The folders of m_trees and m_homePrivate in the standard form, sorted, so that a standard
    // path looks up its own folders (one per component) instead of comparing with every folder;
    // the others, compared one by one.
    std::vector<std::string> m_standardFolders;
    std::vector<std::string> m_otherFolders;
};

}  // namespace sorvi::cleanup
