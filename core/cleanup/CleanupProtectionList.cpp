#include "core/cleanup/CleanupProtectionList.h"

#include "core/cleanup/CleanupProtectionListMatcher.h"
#include "core/cleanup/CleanupProtectionListStore.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"

namespace sorvi::cleanup {

CleanupProtectionList::CleanupProtectionList(std::vector<std::string> patterns, std::string home, bool isUnreadable)
    : m_patterns(std::move(patterns)), m_home(std::move(home)), m_isUnreadable(isUnreadable),
      m_resolver(&CleanupProtectionList::resolveParentLinks) {}

CleanupProtectionList CleanupProtectionList::current(std::string_view home, const platform::HomeLayout& layout) {
    auto patterns = CleanWhitelistStore::readPatterns(home);
    if (!patterns) return CleanupProtectionList({}, std::string(home), true);
    return CleanupProtectionList(CleanWhitelistStore::withLayoutCounterparts(patterns.value(), layout),
                                 std::string(home), false);
}

CleanupProtectionList CleanupProtectionList::current(std::string_view home) {
    return current(home, platform::HomeLayout::forHome(home));
}

std::string CleanupProtectionList::resolveParentLinks(const std::string& standardizedPath) {
    if (standardizedPath.empty() || standardizedPath == "/") return standardizedPath;
    const std::string folder = platform::SafeFs::resolvedPath(platform::parentPath(standardizedPath));
    if (folder.empty()) return standardizedPath;
    return folder == "/" ? "/" + platform::lastComponent(standardizedPath)
                         : folder + "/" + platform::lastComponent(standardizedPath);
}

bool CleanupProtectionList::blocksRemoval(std::string_view path) const {
    if (m_isUnreadable) return true;
    const std::string standard = CleanWhitelistMatcher::standardizedPath(path);
    if (CleanWhitelistMatcher::blocksRemoval(standard, m_patterns, m_home)) return true;
    if (!m_resolver || standard.empty()) return false;

    // The item's real place, and the home folder's real place for "$HOME" and "~" patterns.
    std::vector<std::string> paths = {standard};
    if (std::string resolved = m_resolver(standard); !resolved.empty() && resolved != standard) {
        paths.push_back(std::move(resolved));
    }
    std::vector<std::string> homes = {m_home};
    const std::string standardHome = CleanWhitelistMatcher::standardizedPath(m_home);
    if (const std::string probe = platform::appendComponent(standardHome, "x"); !probe.empty()) {
        const std::string realHome = platform::parentPath(m_resolver(probe));
        if (!realHome.empty() && realHome != standardHome) homes.push_back(realHome);
    }
    for (const std::string& candidate : paths) {
        for (const std::string& home : homes) {
            if (candidate == standard && home == m_home) continue;  // tested above
            if (CleanWhitelistMatcher::blocksRemoval(candidate, m_patterns, home)) return true;
        }
    }
    return false;
}

bool CleanupProtectionList::blocksRemovalWithinAllowedRoots(std::string_view path,
                                                            const std::vector<std::string>& allowedRoots) const {
    const std::string standard = CleanWhitelistMatcher::standardizedPath(path);
    for (const std::string& root : allowedRoots) {
        if (platform::isWithin(standard, root)) return within(root).blocksRemoval(path);
    }
    return blocksRemoval(path);
}

CleanupProtectionList CleanupProtectionList::within(std::string_view root) const {
    CleanupProtectionList narrowed(CleanWhitelistMatcher::patterns(m_patterns, root, m_home), m_home, m_isUnreadable);
    narrowed.m_resolver = m_resolver;
    return narrowed;
}

std::string_view CleanupProtectionList::skipReason() const noexcept {
    return m_isUnreadable ? unreadableReason : protectedReason;
}

CleanupProtectionList CleanupProtectionList::withPathResolver(PathResolver resolver) const {
    CleanupProtectionList copy = *this;
    copy.m_resolver = std::move(resolver);
    return copy;
}

}  // namespace sorvi::cleanup
