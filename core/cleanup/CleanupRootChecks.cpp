#include "core/cleanup/CleanupRootChecks.h"

#include "core/cleanup/CleanupPlanPolicy.h"
#include "core/scan-model/ScanItemSource.h"
#include "platform/Paths.h"

namespace sorvi::cleanup {

CleanupRootChecks::CleanupRootChecks(const CleanupPlanPolicy& policy, const std::vector<std::string>& allowedRoots,
                                     Handles handles)
    : m_policy(policy),
      m_allowedRoots(allowedRoots),
      m_rootIndex(allowedRoots),
      m_handles(handles),
      m_roots(allowedRoots.size()),
      m_resolvedHome(policy.resolvedHome()) {}

platform::Result<platform::UniqueFd> CleanupRootChecks::openRoot(std::size_t index) const {
    const std::string& path = m_allowedRoots[index];
    // A root inside the home is reached from the home without any link, so that what the
    // handle holds is the folder its path names there, and lies inside the home.
    const std::string home = standardizedPlanPath(m_policy.home());
    const bool inHome = !home.empty() && !m_resolvedHome.empty() && platform::isStrictlyWithin(path, home);
    return inHome ? platform::SafeFs::openRootBelow(home, path) : platform::SafeFs::openRoot(path);
}

CleanupRootChecks::Root& CleanupRootChecks::rootAt(std::size_t index) {
    Root& root = m_roots[index];
    if (m_heldRoot != index) {
        if (m_heldRoot < m_roots.size()) m_roots[m_heldRoot].held.reset();
        m_heldRoot = index;
        if (root.read && root.usable) {
            // Found again: opened as the first time, and only the very folder read then will do.
            auto handle = openRoot(index);
            std::optional<platform::FileStamp> now;
            if (handle) {
                if (auto stamp = platform::SafeFs::statHandle(handle->get())) now = stamp.value();
            }
            if (!now || now->device != root.stamp.device || now->inode != root.stamp.inode ||
                now->bornSeconds != root.stamp.bornSeconds || now->bornNanoseconds != root.stamp.bornNanoseconds) {
                root.usable = false;
                return root;
            }
            root.held = std::move(handle).value();
        }
    }
    if (root.read) return root;
    root.read = true;
    const std::string& path = m_allowedRoots[index];
    // The same reads validate() makes of the root, once: a root that is a link is left to the
    // full checks (which refuse it), as is one that cannot be opened.
    if (path.empty() || path == "/" || standardizedPlanPath(path) != path) return root;
    const std::string home = standardizedPlanPath(m_policy.home());
    const bool inHome = !home.empty() && !m_resolvedHome.empty() && platform::isStrictlyWithin(path, home);
    auto handle = openRoot(index);
    if (!handle) return root;
    auto stamp = platform::SafeFs::statHandle(handle->get());
    if (!stamp) return root;
    root.resolved = inHome ? (m_resolvedHome == "/" ? std::string() : m_resolvedHome) + path.substr(home.size())
                           : platform::SafeFs::resolvedPath(path);
    if (root.resolved.empty()) return root;
    root.stamp = stamp.value();
    root.held = std::move(handle).value();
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

int CleanupRootChecks::recheckedFolder(Root& root, std::size_t index, std::string_view folderPart) {
    if (m_chainReady && m_chainRoot == index && m_chainPath == folderPart) {
        // Each held folder must still be the folder of its name, never followed, in the one
        // above it, starting from the root (itself just checked at its path).
        int above = root.held.get();
        bool inPlace = true;
        for (const HeldFolder& folder : m_chain) {
            auto stamp = platform::SafeFs::statEntry(above, folder.name);
            if (!stamp || stamp->kind != platform::FileKind::Directory || stamp->device != folder.device ||
                stamp->inode != folder.inode) {
                inPlace = false;
                break;
            }
            above = folder.fd.get();
        }
        if (inPlace) return above;
    }
    m_chainReady = false;
    m_chain.clear();
    int above = root.held.get();
    std::size_t start = 0;
    while (start < folderPart.size()) {
        std::size_t end = folderPart.find('/', start);
        if (end == std::string_view::npos) end = folderPart.size();
        const std::string_view name = folderPart.substr(start, end - start);
        start = end + 1;
        auto folder = platform::SafeFs::openDirectoryBeneath(above, name);
        if (!folder) return -1;
        auto stamp = platform::SafeFs::statHandle(folder->get());
        if (!stamp) return -1;
        m_chain.push_back({std::move(folder).value(), std::string(name), stamp->device, stamp->inode});
        above = m_chain.back().fd.get();
    }
    m_chainReady = true;
    m_chainRoot = index;
    m_chainPath.assign(folderPart);
    return above;
}

std::optional<CheckedLocation> CleanupRootChecks::locate(std::string_view standardizedPath,
                                                         const scan::ScanItemSource& source) {
    if (platform::standardizePath(standardizedPath) != standardizedPath) return std::nullopt;
    // The first root in the list's order that holds the path.
    const std::optional<std::size_t> found = m_rootIndex.first(standardizedPath);
    if (!found) return std::nullopt;
    const std::size_t index = *found;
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
    if (m_policy.leavesHome(standardizedPath, resolved, m_resolvedHome)) return std::nullopt;

    if (m_handles == Handles::Hold) {
        auto located = locateHeld(root, index, relative);
        if (!located || located->stamp.kind == platform::FileKind::Symlink) return std::nullopt;
        return CheckedLocation{rootPath, std::move(located).value()};
    }
    // The root at its path, its last component not followed, is still the folder read first
    // (and held): what opening it by its path again would find.
    auto rootNow = platform::SafeFs::statPath(rootPath);
    if (!rootNow || rootNow->kind != platform::FileKind::Directory || rootNow->device != root.stamp.device ||
        rootNow->inode != root.stamp.inode) {
        return std::nullopt;
    }
    const std::size_t slash = relative.rfind('/');
    const std::string_view folderPart = slash == std::string_view::npos ? std::string_view{} : relative.substr(0, slash);
    const std::string_view name = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
    const int parentFd = recheckedFolder(root, index, folderPart);
    if (parentFd < 0) return std::nullopt;
    auto stamp = platform::SafeFs::statEntry(parentFd, name);
    if (!stamp || stamp->kind == platform::FileKind::Symlink) return std::nullopt;
    return CheckedLocation{rootPath, platform::LocatedEntry{platform::UniqueFd(), std::string(name), stamp.value()},
                           parentFd};
}

}  // namespace sorvi::cleanup
