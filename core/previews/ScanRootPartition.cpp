/*
 * Divides scan roots that may lie inside one another. The constructor drops repeated paths and
 * picks the outermost roots for traversal, owner assigns a location to the deepest root around it,
 * and excludedDescendants lists the roots nested in a given one.
 */
#include "core/previews/ScanRootPartition.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "core/scan-model/ScanItemInspector.h"
#include "platform/FileInspector.h"
#include "platform/Paths.h"

namespace sorvi::previews {

std::string standardizedLocation(std::string_view path) {
    if (!path.empty() && path.front() == '/') return platform::standardizePath(path);
    return scan::absoluteStandardizedPath(path, platform::systemFileInspector());
}

// Compares the text as given, so both paths must already be standardised.
bool locationContains(std::string_view root, std::string_view path) noexcept {
    return path == root || locationStrictlyContains(root, path);
}

bool locationStrictlyContains(std::string_view root, std::string_view path) noexcept {
    // The arguments swap places: isStrictlyWithin takes the inner path first.
    return platform::isStrictlyWithin(path, root);
}

ScanRootPartition::Root::Root(ScanOwnershipID id, std::string_view location)
    : ownershipID(std::move(id)), path(standardizedLocation(location)) {}

ScanRootPartition::ScanRootPartition(std::vector<Root> roots) {
    std::unordered_set<std::string> seen;
    for (Root& root : roots) {
        // The first root with a path wins; the ownershipID of a later duplicate is not kept.
        if (seen.insert(root.path).second) m_roots.push_back(std::move(root));
    }
    for (const Root& root : m_roots) {
        const bool nested = std::any_of(m_roots.begin(), m_roots.end(), [&](const Root& other) {
            return other.path != root.path && locationStrictlyContains(other.path, root.path);
        });
        // With /a, /a/b and /c only /a and /c remain, since /a/b lies within /a.
        if (!nested) m_traversalRoots.push_back(root.path);
    }
}

std::optional<ScanRootPartition::Root> ScanRootPartition::owner(std::string_view location) const {
    const std::string path = standardizedLocation(location);
    const Root* best = nullptr;
    for (const Root& root : m_roots) {
        // All roots containing the path are its ancestors or itself, so the longer one is deeper:
        // for /a/b/x, /a/b beats /a.
        if (locationContains(root.path, path) && (best == nullptr || root.path.size() > best->path.size())) {
            best = &root;
        }
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

std::vector<std::string> ScanRootPartition::excludedDescendants(const ScanOwnershipID& ownershipID) const {
    const auto found = std::find_if(m_roots.begin(), m_roots.end(),
                                    [&](const Root& root) { return root.ownershipID == ownershipID; });
    std::vector<std::string> result;
    if (found == m_roots.end()) return result;
    for (const Root& root : m_roots) {
        // Takes nested roots at every level, not just the nearest. An unknown id has already
        // returned an empty list.
        if (root.ownershipID != ownershipID && locationStrictlyContains(found->path, root.path)) {
            result.push_back(root.path);
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

}  // namespace sorvi::previews
