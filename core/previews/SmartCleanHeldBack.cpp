/*
 * Answers for each path under a cleanup row whether it is removed, kept, opened or left apart.
 * sortBelow starts at the row's location and hands each child to sortPath, which asks fate and
 * calls itself again only for folders that are Opened. Both walks append to the caller's lists, so
 * results of several calls add up. The excluded paths are standardised once in the constructor,
 * and that copy is what the containment tests read.
 */
#include "core/previews/SmartCleanHeldBack.h"

#include <algorithm>

#include "core/cleanup/CleanupProtectionList.h"
#include "platform/Paths.h"
#include "platform/TreeWalker.h"

namespace sorvi::previews {

SmartCleanHeldBack::SmartCleanHeldBack(const std::vector<std::string>& excludedPaths,
                                       const cleanup::CleanupProtectionList& protectionList)
    : excluded(excludedPaths), protection(protectionList) {
    // Each excluded path gets an entry here, even an empty one, because isExcluded pairs the two
    // lists by index. The caller's list must therefore not change while this object is in use.
    m_standardExcluded.reserve(excluded.size());
    for (const std::string& path : excluded) m_standardExcluded.push_back(platform::standardizePath(path));
}

// The containment tests of locationContains and locationStrictlyContains, with the excluded
// paths standardised once and each path once per question.
bool SmartCleanHeldBack::isExcluded(const std::string& path, const std::string& standard) const {
    for (std::size_t i = 0; i < excluded.size(); ++i) {
        // The exact match comes first so that it still holds for a path without a standard form.
        if (path == excluded[i]) return true;
        const std::string& folder = m_standardExcluded[i];
        if (!standard.empty() && !folder.empty() && standard != folder && platform::isWithinStandard(standard, folder)) {
            return true;
        }
    }
    return false;
}

bool SmartCleanHeldBack::excludesBelow(const std::string& standard) const {
    if (standard.empty()) return false;
    return std::any_of(m_standardExcluded.begin(), m_standardExcluded.end(), [&](const std::string& inside) {
        // A path equal to the folder does not count as below it, so an exclusion cannot make its
        // own folder look like one to open.
        return !inside.empty() && inside != standard && platform::isWithinStandard(inside, standard);
    });
}

bool SmartCleanHeldBack::blocks(const std::string& path) const {
    return isExcluded(path, platform::standardizePath(path)) || protection.isProtected(path);
}

bool SmartCleanHeldBack::holdsBackBelow(const std::string& path) const {
    return excludesBelow(platform::standardizePath(path)) || protection.mayProtectDescendant(path);
}

SmartCleanHeldBack::Fate SmartCleanHeldBack::fate(const std::string& path, const platform::TreeEntryStat& stat) const {
    const std::string standard = platform::standardizePath(path);
    // Tested before the protection list, so a link or excluded path that is also protected ends up
    // in neither list instead of in `kept`.
    if (isExcluded(path, standard) || stat.isSymbolicLink()) return Fate::Apart;
    if (!platform::isValidUtf8(path)) return Fate::Kept;
    // Only a folder can hold something back below it: anything else goes unless it is kept itself.
    const bool folder = stat.isDirectory();
    const auto listed =
        protection.protectionOf(path, folder ? cleanup::RemovedObject::MayHoldEntries : cleanup::RemovedObject::HoldsNoEntries);
    if (listed.isProtected) return Fate::Kept;
    // With "/c/x/y" excluded and nothing protected, "/c/x" is Opened, "/c/x/y" is Apart and its
    // sibling "/c/x/z" is Removed.
    if (folder && (excludesBelow(standard) || listed.mayProtectDescendant)) return Fate::Opened;
    return Fate::Removed;
}

void SmartCleanHeldBack::sortPath(const std::string& path, std::vector<std::string>* removable,
                                  std::vector<std::string>* kept) const {
    const auto stat = platform::lstatPath(path);
    if (!stat) return;
    const auto keep = [&] {
        if (kept != nullptr) kept->push_back(path);
    };
    switch (fate(path, *stat)) {
        case Fate::Apart: return;
        case Fate::Kept: return keep();
        case Fate::Removed:
            if (removable != nullptr) removable->push_back(path);
            return;
        // Only Opened leaves the switch, and fate gives that to folders alone, so the listing
        // below never meets a file.
        case Fate::Opened: break;
    }
    const auto names = platform::listDirectoryNames(path);
    if (!names) return keep();  // what it holds cannot be told apart: it stays whole
    for (const std::string& name : *names) {
        const std::string child = platform::appendComponent(path, name);
        if (!child.empty()) sortPath(child, removable, kept);
    }
}

void SmartCleanHeldBack::sortBelow(const std::string& location, std::vector<std::string>* removable,
                                   std::vector<std::string>* kept) const {
    const auto stat = platform::lstatPath(location);
    if (!stat || stat->isSymbolicLink() || !platform::pathExistsFollowingLinks(location)) return;
    if (!stat->isDirectory()) {
        if (removable != nullptr) removable->push_back(location);
        return;
    }
    const auto names = platform::listDirectoryNames(location);
    // A row that cannot be listed adds to neither list, whereas sortPath reports such a folder as
    // kept.
    if (!names) return;
    for (const std::string& name : *names) {
        const std::string child = platform::appendComponent(location, name);
        if (!child.empty()) sortPath(child, removable, kept);
    }
}

}  // namespace sorvi::previews
