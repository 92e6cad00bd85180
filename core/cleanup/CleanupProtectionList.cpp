/*
 * Answers whether the user's protection patterns stand in the way of removing a path. Making a
 * list follows the links in its patterns, then prepares the result once in an object that copies
 * share. A test turns the path into one or two spellings and asks that object about them, unless
 * the unreadable flag has already decided. Confining a cleanup to a root filters what was
 * prepared; replacing the resolver prepares it afresh, while the memo for one removal leaves it as
 * it is.
 */
#include "core/cleanup/CleanupProtectionList.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <optional>
#include <set>

#include "core/cleanup/AllowedRootIndex.h"
#include "core/cleanup/CleanupProtectionListMatcher.h"
#include "core/cleanup/CleanupProtectionListStore.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"

namespace sorvi::cleanup {

namespace {

// The pattern with the links of its literal folders followed: the folders before the component
// that holds the first "*" (the whole path when there is none), resolved fully through
// `resolver` (which follows the links of a path's parent folders, so it is asked for a child of
// the folder); the rest appended as written. Nothing when that spells the same place.
std::optional<std::string> resolvedPattern(const std::string& pattern, const std::string& standardHome,
                                           const CleanupProtectionList::PathResolver& resolver) {
    if (pattern == CleanWhitelistMatcher::finderMetadataKeyword) return std::nullopt;
    const std::string expanded = CleanWhitelistMatcher::expandedPattern(pattern, standardHome);
    if (expanded.empty() || expanded.front() != '/') return std::nullopt;
    const std::size_t star = expanded.find('*');
    std::string folder = expanded;
    std::string rest;
    if (star != std::string::npos) {
        const std::size_t slash = expanded.rfind('/', star);
        folder = expanded.substr(0, slash);
        rest = expanded.substr(slash);
    }
    const std::string standard = platform::standardizePath(folder);
    // The resolver leaves the last component alone, so asking for the folder itself would miss a
    // link in its own name. The child "x" makes it a parent, and parentPath takes "x" off again.
    const std::string probe = platform::appendComponent(standard, "x");
    if (standard.empty() || standard == "/" || probe.empty()) return std::nullopt;
    const std::string real = platform::parentPath(resolver(probe));
    if (real.empty() || real == standard) return std::nullopt;
    // With the real folder at "/", the rest already brings its leading slash; joining both would
    // give "//". Without a star the rest is empty, and the next line then restores "/".
    std::string result = real == "/" ? rest : real + rest;
    if (result.empty()) result = "/";
    if (result == expanded) return std::nullopt;
    return result;
}

}  // namespace

CleanupProtectionList::CleanupProtectionList(std::vector<std::string> patterns, std::string home, bool isUnreadable)
    : m_patterns(std::move(patterns)), m_home(std::move(home)), m_isUnreadable(isUnreadable),
      m_resolver(&CleanupProtectionList::resolveParentLinks) {
    resolvePatterns();
}

// Keeps m_matched in a fixed order: first m_patterns, index for index, then the resolved
// spellings. within() relies on that prefix to tell the two apart.
void CleanupProtectionList::resolvePatterns() {
    m_matched = m_patterns;
    if (m_resolver) {
        const std::string standardHome = CleanWhitelistMatcher::standardizedPath(m_home);
        // Starts with the patterns as written, so a resolved spelling that equals one of them, or
        // an earlier resolved one, is not matched twice. Duplicates among the written patterns
        // stay, which keeps the indexes aligned.
        std::set<std::string> seen(m_patterns.begin(), m_patterns.end());
        for (const std::string& pattern : m_patterns) {
            std::optional<std::string> resolved = resolvedPattern(pattern, standardHome, m_resolver);
            if (resolved && seen.insert(*resolved).second) m_matched.push_back(std::move(*resolved));
        }
    }
    preparePatterns();
}

// Must run after every change to m_matched, since the tests read only m_prepared. A new object is
// made each time, so copies holding the former one are not affected.
void CleanupProtectionList::preparePatterns() {
    m_prepared = std::make_shared<const PreparedProtectionPatterns>(m_matched, m_home);
}

CleanupProtectionList CleanupProtectionList::current(std::string_view home, const platform::HomeLayout& layout) {
    auto patterns = CleanWhitelistStore::readPatterns(home);
    // The empty list protects nothing by itself; the flag is what makes each test refuse.
    if (!patterns) return CleanupProtectionList({}, std::string(home), true);
    return CleanupProtectionList(CleanWhitelistStore::withLayoutCounterparts(patterns.value(), layout),
                                 std::string(home), false);
}

CleanupProtectionList CleanupProtectionList::current(std::string_view home) {
    return current(home, platform::HomeLayout::forHome(home));
}

// With "/home/u/link" pointing to "/data", "/home/u/link/a" becomes "/data/a", even when "a" is
// itself a link: removing it concerns the link, not its target. If the folder gives no answer, the
// path comes back unchanged.
std::string CleanupProtectionList::resolveParentLinks(const std::string& standardizedPath) {
    if (standardizedPath.empty() || standardizedPath == "/") return standardizedPath;
    const std::string folder = platform::SafeFs::resolvedPath(platform::parentPath(standardizedPath));
    if (folder.empty()) return standardizedPath;
    return folder == "/" ? "/" + platform::lastComponent(standardizedPath)
                         : folder + "/" + platform::lastComponent(standardizedPath);
}

// The standardised path comes first and is there even when empty. A list without a resolver tests
// that spelling alone.
std::vector<std::string> CleanupProtectionList::spellings(std::string_view path) const {
    std::vector<std::string> paths = {CleanWhitelistMatcher::standardizedPath(path)};
    if (!m_resolver || paths.front().empty()) return paths;
    if (std::string resolved = m_resolver(paths.front()); !resolved.empty() && resolved != paths.front()) {
        paths.push_back(std::move(resolved));
    }
    return paths;
}

bool CleanupProtectionList::isProtected(std::string_view path) const {
    if (m_isUnreadable) return true;
    const std::vector<std::string> paths = spellings(path);
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::string& candidate) { return m_prepared->isProtected(candidate); });
}

bool CleanupProtectionList::mayProtectDescendant(std::string_view path) const {
    if (m_isUnreadable) return true;
    const std::vector<std::string> paths = spellings(path);
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::string& candidate) { return m_prepared->mayProtectDescendant(candidate); });
}

// Both spellings are looked at because each half may be met by a different one; a half that is
// already true is not matched again.
CleanupProtectionList::Protection CleanupProtectionList::protectionOf(std::string_view path, RemovedObject object) const {
    if (m_isUnreadable) return {true, true};
    Protection protection;
    for (const std::string& candidate : spellings(path)) {
        protection.isProtected = protection.isProtected || m_prepared->isProtected(candidate);
        protection.mayProtectDescendant = protection.mayProtectDescendant ||
                                          (object == RemovedObject::MayHoldEntries && m_prepared->mayProtectDescendant(candidate));
    }
    return protection;
}

bool CleanupProtectionList::blocksRemoval(std::string_view path, RemovedObject object) const {
    if (m_isUnreadable) return true;
    // Both halves on each spelling, the spellings worked out once.
    const std::vector<std::string> paths = spellings(path);
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& candidate) {
        return object == RemovedObject::MayHoldEntries ? m_prepared->blocksRemoval(candidate)
                                                       : m_prepared->isProtected(candidate);
    });
}

// Builds an index for this one call; a caller with many paths should build it once and use the
// overload below.
bool CleanupProtectionList::blocksRemovalWithinAllowedRoots(std::string_view path,
                                                            const std::vector<std::string>& allowedRoots,
                                                            RemovedObject object) const {
    return blocksRemovalWithinAllowedRoots(path, AllowedRootIndex(allowedRoots), object);
}

bool CleanupProtectionList::blocksRemovalWithinAllowedRoots(std::string_view path, const AllowedRootIndex& allowedRoots,
                                                            RemovedObject object) const {
    // The root is looked up by the standardised spelling, while the narrowed list receives the
    // path as given and works out its spellings itself.
    const std::string standard = CleanWhitelistMatcher::standardizedPath(path);
    if (const auto root = allowedRoots.first(standard)) return within(allowedRoots.roots()[*root]).blocksRemoval(path, object);
    return blocksRemoval(path, object);
}

CleanupProtectionList CleanupProtectionList::within(std::string_view root) const {
    // Narrowed as text: the resolved spellings were found when this list was made. The
    // patterns as read lead the matched ones, and a pattern stays or goes by itself alone, so
    // one decision over the prepared patterns narrows both lists without preparing any again.
    const std::vector<bool> kept = m_prepared->keptWithin(root);
    CleanupProtectionList narrowed = *this;
    narrowed.m_patterns.clear();
    narrowed.m_matched.clear();
    // kept[i] speaks for m_matched[i]. With three patterns, one resolved spelling and kept = true,
    // false, true, true, m_patterns keeps entries 0 and 2, and m_matched keeps 0, 2 and 3. The
    // patterns still lead, so the result can be narrowed again.
    for (std::size_t i = 0; i < m_matched.size(); ++i) {
        if (!kept[i]) continue;
        if (i < m_patterns.size()) narrowed.m_patterns.push_back(m_patterns[i]);
        narrowed.m_matched.push_back(m_matched[i]);
    }
    narrowed.m_prepared = std::make_shared<const PreparedProtectionPatterns>(m_prepared->subset(kept));
    return narrowed;
}

std::string_view CleanupProtectionList::skipReason() const noexcept {
    return m_isUnreadable ? unreadableReason : protectedReason;
}

// Resolving restarts from m_patterns, so spellings found through the former resolver do not
// linger. An empty resolver leaves only the patterns as written.
CleanupProtectionList CleanupProtectionList::withPathResolver(PathResolver resolver) const {
    CleanupProtectionList copy = *this;
    copy.m_resolver = std::move(resolver);
    copy.resolvePatterns();
    return copy;
}

namespace {

// The default resolver with each folder's answer kept (CleanupProtectionList::withParentsResolvedOnce).
class ParentFolderMemo {
public:
    explicit ParentFolderMemo(std::function<std::string(const std::string&)> resolveFolder)
        : m_resolveFolder(std::move(resolveFolder)) {}

    // Joins folder and name exactly as resolveParentLinks does. The two must stay in step, because
    // the list's patterns were resolved with that function and are not resolved again for the
    // memo.
    std::string operator()(const std::string& standardizedPath) {
        if (standardizedPath.empty() || standardizedPath == "/") return standardizedPath;
        const std::string parent = platform::parentPath(standardizedPath);
        std::string folder;
        {
            // Held while the folder is being resolved, so threads asking for the same folder at
            // once cause one resolution and share its answer. An empty answer is kept too.
            const std::lock_guard<std::mutex> lock(m_mutex);
            const auto found = m_folders.find(parent);
            if (found != m_folders.end()) {
                folder = found->second;
            } else {
                folder = m_resolveFolder(parent);
                m_folders.emplace(parent, folder);
            }
        }
        if (folder.empty()) return standardizedPath;
        return folder == "/" ? "/" + platform::lastComponent(standardizedPath)
                             : folder + "/" + platform::lastComponent(standardizedPath);
    }

private:
    std::function<std::string(const std::string&)> m_resolveFolder;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::string> m_folders;
};

}  // namespace

CleanupProtectionList CleanupProtectionList::withParentsResolvedOnce(
    std::function<std::string(const std::string& folder)> resolveFolder) const {
    using Plain = std::string (*)(const std::string&);
    // Recognises the default resolver by its function pointer. A list that already has a memo
    // holds a lambda instead, so it is returned with that memo and its answers.
    const Plain* plain = m_resolver.target<Plain>();
    if (plain == nullptr || *plain != &CleanupProtectionList::resolveParentLinks) return *this;
    if (!resolveFolder) resolveFolder = [](const std::string& folder) { return platform::SafeFs::resolvedPath(folder); };
    // std::function needs a copyable callable, and the memo's mutex cannot be copied; the shared
    // pointer solves this and lets copies of the list share the answers.
    auto memo = std::make_shared<ParentFolderMemo>(std::move(resolveFolder));
    CleanupProtectionList copy = *this;
    // The same answers as the resolver the patterns were resolved with: they stand as they are.
    copy.m_resolver = [memo](const std::string& path) { return (*memo)(path); };
    return copy;
}

}  // namespace sorvi::cleanup
