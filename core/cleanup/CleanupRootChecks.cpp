#include "core/cleanup/CleanupRootChecks.h"

#include "core/cleanup/CleanupPlanPolicy.h"
#include "core/scan-model/ScanItemSource.h"
#include "platform/Paths.h"

namespace sorvi::cleanup {

CleanupRootChecks::CleanupRootChecks(const CleanupPlanPolicy& policy, const std::vector<std::string>& allowedRoots,
                                     Handles handles)
    : m_policy(policy), m_allowedRoots(allowedRoots), m_handles(handles), m_roots(allowedRoots.size()) {}

CleanupRootChecks::Root& CleanupRootChecks::rootAt(std::size_t index) {
    Root& root = m_roots[index];
    if (root.read) return root;
    root.read = true;
    const std::string& path = m_allowedRoots[index];
    // The same reads validate() makes of the root, once: a root that is a link is left to the
    // full checks (which refuse it), as is one that cannot be opened.
    if (path.empty() || path == "/" || standardizedPlanPath(path) != path) return root;
    auto handle = platform::SafeFs::openRoot(path);
    if (!handle) return root;
    auto stamp = platform::SafeFs::statHandle(handle->get());
    if (!stamp) return root;
    root.resolved = platform::SafeFs::resolvedPath(path);
    if (root.resolved.empty()) return root;
    root.device = stamp->device;
    root.inode = stamp->inode;
    if (m_handles == Handles::Hold) root.held = std::move(handle).value();
    root.usable = true;
    return root;
}

std::optional<platform::LocatedEntry> CleanupRootChecks::locateHeld(Root& root, std::size_t index,
                                                                    std::string_view relative) {
    const std::size_t slash = relative.rfind('/');
    const std::string_view folderPart = slash == std::string_view::npos ? std::string_view{} : relative.substr(0, slash);
    const std::string_view name = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
    if (!m_folder || m_folderRoot != index || m_folderPath != folderPart) {
        m_folder.reset();
        auto folder = platform::SafeFs::openDirectoryBeneath(root.held.get(), folderPart);
        if (!folder) return std::nullopt;
        m_folder = std::move(folder).value();
        m_folderRoot = index;
        m_folderPath.assign(folderPart);
    }
    auto stamp = platform::SafeFs::statEntry(m_folder.get(), name);
    if (!stamp) return std::nullopt;
    return platform::LocatedEntry{platform::UniqueFd(), std::string(name), stamp.value()};
}

std::optional<CheckedLocation> CleanupRootChecks::locate(std::string_view standardizedPath,
                                                         const scan::ScanItemSource& source) {
    if (platform::standardizePath(standardizedPath) != standardizedPath) return std::nullopt;
    std::size_t index = m_allowedRoots.size();
    for (std::size_t i = 0; i < m_allowedRoots.size(); ++i) {
        if (platform::isWithin(standardizedPath, m_allowedRoots[i])) {
            index = i;
            break;
        }
    }
    if (index == m_allowedRoots.size()) return std::nullopt;
    const std::string& rootPath = m_allowedRoots[index];
    if (standardizedPath.size() <= rootPath.size() + 1) return std::nullopt;  // the root itself
    Root& root = rootAt(index);
    if (!root.usable) return std::nullopt;

    const std::string_view relative = standardizedPath.substr(rootPath.size() + 1);
    // With no link below the root (checked by the locate below), this is what resolving the
    // whole path gives.
    std::string resolved = root.resolved == "/" ? "/" + std::string(relative) : root.resolved + "/" + std::string(relative);
    if (!m_policy.checkProtected(standardizedPath, source.feature)) return std::nullopt;
    if (resolved != standardizedPath && !m_policy.checkProtected(resolved, source.feature)) return std::nullopt;

    if (m_handles == Handles::Hold) {
        auto located = locateHeld(root, index, relative);
        if (!located || located->stamp.kind == platform::FileKind::Symlink) return std::nullopt;
        return CheckedLocation{rootPath, std::move(located).value()};
    }
    auto handle = platform::SafeFs::openRoot(rootPath);
    if (!handle) return std::nullopt;
    auto stamp = platform::SafeFs::statHandle(handle->get());
    if (!stamp || stamp->device != root.device || stamp->inode != root.inode) return std::nullopt;
    auto located = platform::SafeFs::locate(handle->get(), relative);
    if (!located || located->stamp.kind == platform::FileKind::Symlink) return std::nullopt;
    return CheckedLocation{rootPath, std::move(located).value()};
}

}  // namespace sorvi::cleanup
