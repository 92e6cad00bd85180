#include "core/previews/SmartCleanHeldBack.h"

#include "core/cleanup/CleanupProtectionList.h"
#include "core/previews/ScanRootPartition.h"
#include "platform/Paths.h"
#include "platform/TreeWalker.h"

namespace sorvi::previews {

namespace {

bool isExcluded(const std::vector<std::string>& excluded, const std::string& path) {
    for (const std::string& e : excluded) {
        if (locationContains(e, path)) return true;
    }
    return false;
}

bool excludesBelow(const std::vector<std::string>& excluded, const std::string& path) {
    for (const std::string& e : excluded) {
        if (locationStrictlyContains(path, e)) return true;
    }
    return false;
}

}  // namespace

bool SmartCleanHeldBack::blocks(const std::string& path) const {
    return isExcluded(excluded, path) || protection.isProtected(path);
}

bool SmartCleanHeldBack::holdsBackBelow(const std::string& path) const {
    return excludesBelow(excluded, path) || protection.mayProtectDescendant(path);
}

SmartCleanHeldBack::Fate SmartCleanHeldBack::fate(const std::string& path, const platform::TreeEntryStat& stat) const {
    if (isExcluded(excluded, path) || stat.isSymbolicLink()) return Fate::Apart;
    if (!platform::isValidUtf8(path)) return Fate::Kept;
    // Only a folder can hold something back below it: anything else goes unless it is kept itself.
    const bool folder = stat.isDirectory();
    const auto listed =
        protection.protectionOf(path, folder ? cleanup::RemovedObject::MayHoldEntries : cleanup::RemovedObject::HoldsNoEntries);
    if (listed.isProtected) return Fate::Kept;
    if (folder && (excludesBelow(excluded, path) || listed.mayProtectDescendant)) return Fate::Opened;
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
    if (!names) return;
    for (const std::string& name : *names) {
        const std::string child = platform::appendComponent(location, name);
        if (!child.empty()) sortPath(child, removable, kept);
    }
}

}  // namespace sorvi::previews
