#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/ReceiptReason.h"

namespace sorvi::platform {
class HomeLayout;
}

namespace sorvi::scan {
enum class ScanItemKind;
}

namespace sorvi::cleanup {

class AllowedRootIndex;
class PreparedProtectionPatterns;
enum class CleanupPlanScope;

// What the object removed under a path can hold, as far as the protection list cares: a folder
// (or an object of a kind not known) may hold entries the list protects; a file, a link or any
// other object holds none, so only its own path counts.
enum class RemovedObject { MayHoldEntries, HoldsNoEntries };

// The RemovedObject of an item of this kind; an item of kind Other may be a folder.
[[nodiscard]] RemovedObject removedObjectOf(scan::ScanItemKind kind);

// The user's protection list as handed to removal code: the patterns as read, the home folder
// they were read for, and whether reading the file failed (then every removal is refused).
// An immutable value: a later edit of the file reaches removal code only through a new
// current(). Thread-safe to share.
//
// Protection is decided on the object, not on its spelling. Besides the standardised path,
// every test also looks at the path with the symbolic links of its parent folders followed (the
// item's own name is not followed), so that a link in a parent folder cannot carry a protected
// folder's contents past the list. Likewise every pattern counts both as written and with the
// links of its existing folders followed (its literal folders up to the first "*"), so that an
// entry written through a link ("~/work/proj" with "~/work" a link to "~/code") protects the
// place it names. Patterns are resolved, expanded and lower-cased once, when the list is made
// (copies share them); every road asks this list, never the bare patterns.
class CleanupProtectionList {
public:
    static constexpr std::string_view protectedReason = scan::ReceiptReasons::english(scan::ReceiptReason::ProtectedByWhitelist);
    static constexpr std::string_view unreadableReason =
        scan::ReceiptReasons::english(scan::ReceiptReason::ProtectionListUnreadable);

    // Turns an absolute standardised path into the same path with the links of its existing
    // parent folders followed. The default uses the file system; tests may inject one.
    using PathResolver = std::function<std::string(const std::string& standardizedPath)>;

    CleanupProtectionList(std::vector<std::string> patterns, std::string home, bool isUnreadable);

    // The list as now on disk for this home folder. Never fails: an unreadable file gives an
    // empty list with isUnreadable set.
    // The list is written for a Mac-like home; it protects the same data where `layout` keeps
    // it (the run's one layout, so that a custom $XDG_CACHE_HOME is protected as ~/.cache is).
    [[nodiscard]] static CleanupProtectionList current(std::string_view home, const platform::HomeLayout& layout);
    // current(home, layout) with the layout of this home with the XDG folders at their defaults.
    [[nodiscard]] static CleanupProtectionList current(std::string_view home);

    // The patterns as read (with their layout counterparts), in order.
    [[nodiscard]] const std::vector<std::string>& patterns() const noexcept { return m_patterns; }
    // What the tests match against: patterns(), then the spelling of each with the links of its
    // existing folders followed, where that differs (absolute, not lower-cased). For a cleanup
    // confined to a root (within()), narrowed like the patterns.
    [[nodiscard]] const std::vector<std::string>& matchedPatterns() const noexcept { return m_matched; }
    [[nodiscard]] const std::string& home() const noexcept { return m_home; }
    [[nodiscard]] bool isUnreadable() const noexcept { return m_isUnreadable; }

    // True when the list is unreadable, or a pattern protects the path or, for an object that
    // may hold entries, may protect something inside it (by its standardised or its resolved form).
    [[nodiscard]] bool blocksRemoval(std::string_view path, RemovedObject object = RemovedObject::MayHoldEntries) const;
    // The two halves of blocksRemoval, for callers that open a folder down to what the list
    // keeps: the path itself is protected; something strictly inside it may be. Both are true
    // for an unreadable list.
    [[nodiscard]] bool isProtected(std::string_view path) const;
    [[nodiscard]] bool mayProtectDescendant(std::string_view path) const;

    // Both halves of one path, with its spellings worked out once (following a parent's links
    // costs a system call per folder): for callers that tell the halves apart, such as a walk
    // that keeps a protected entry and opens a folder that may hold one. For an object that
    // holds no entries the second half is false unless the list is unreadable.
    struct Protection {
        bool isProtected = false;
        bool mayProtectDescendant = false;
    };
    [[nodiscard]] Protection protectionOf(std::string_view path, RemovedObject object) const;

    // For a cleanup confined to allowed roots (the iCloud scope): the list narrowed to the first
    // root that holds the path (within()), then blocksRemoval(path). Without such a root, the
    // plain blocksRemoval(path). The unreadable flag always carries over.
    [[nodiscard]] bool blocksRemovalWithinAllowedRoots(std::string_view path, const std::vector<std::string>& allowedRoots,
                                                       RemovedObject object = RemovedObject::MayHoldEntries) const;
    // The same, with the roots indexed for the many paths of one plan.
    [[nodiscard]] bool blocksRemovalWithinAllowedRoots(std::string_view path, const AllowedRootIndex& allowedRoots,
                                                       RemovedObject object = RemovedObject::MayHoldEntries) const;

    // The plan road's form: for the iCloud scope, blocksRemovalWithinAllowedRoots; for every
    // other scope, blocksRemoval(path). (Defined with the plan's protection check.)
    [[nodiscard]] bool blocksRemoval(std::string_view path, CleanupPlanScope scope, const AllowedRootIndex& allowedRoots,
                                     RemovedObject object) const;

    // The list for a cleanup confined to `root`: patterns that protect the root only through one
    // of its ancestors are dropped. Same home, same unreadable flag, same resolver.
    [[nodiscard]] CleanupProtectionList within(std::string_view root) const;

    // "protection list unreadable" when unreadable, else "protected by whitelist".
    [[nodiscard]] std::string_view skipReason() const noexcept;

    [[nodiscard]] CleanupProtectionList withPathResolver(PathResolver resolver) const;

    // The list for one removal: the default resolver's answers with each parent folder followed
    // once. The first path asked in a folder has that folder's links followed (`resolveFolder`,
    // SafeFs::resolvedPath by default); every later path in the same folder gets the same
    // folder, its own name appended; a path in any other folder is a new question. A removal
    // asks for thousands of entries of a few folders, and every folder it moves from is opened
    // from its allowed root without following any link and checked again right before each
    // move, so a link changed during the removal cannot carry it anywhere the answers did not
    // cover. The answers live with this copy and its copies only (each call starts empty), so a
    // list made for the next removal follows the links again. A list with another resolver
    // (tests) keeps it. Thread-safe.
    [[nodiscard]] CleanupProtectionList withParentsResolvedOnce(
        std::function<std::string(const std::string& folder)> resolveFolder = {}) const;

    // The default resolver: the longest existing prefix of the parent folder with its links
    // followed (SafeFs::resolvedPath), the rest and the item's own name appended as written.
    [[nodiscard]] static std::string resolveParentLinks(const std::string& standardizedPath);

    // Equal when patterns, home and flag are equal (the resolver is not compared).
    friend bool operator==(const CleanupProtectionList& a, const CleanupProtectionList& b) {
        return a.m_patterns == b.m_patterns && a.m_home == b.m_home && a.m_isUnreadable == b.m_isUnreadable;
    }

private:
    // The standardised path and, when it differs, its form with its parent folders' links
    // followed.
    [[nodiscard]] std::vector<std::string> spellings(std::string_view path) const;
    // m_matched from m_patterns, through m_resolver, and m_prepared from m_matched.
    void resolvePatterns();
    // m_prepared from m_matched and m_home.
    void preparePatterns();

    std::vector<std::string> m_patterns;
    std::vector<std::string> m_matched;
    std::shared_ptr<const PreparedProtectionPatterns> m_prepared;  // never null
    std::string m_home;
    bool m_isUnreadable = false;
    PathResolver m_resolver;
};

}  // namespace sorvi::cleanup
