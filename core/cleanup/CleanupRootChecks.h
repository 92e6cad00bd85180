#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/AllowedRootIndex.h"
#include "platform/SafeFs.h"

namespace sorvi::scan {
struct ScanItemSource;
}

namespace sorvi::cleanup {

class CleanupPlanPolicy;

// A planned path found below its allowed root, with the root it matched. `parentFd` is the
// folder the entry is in: entry.parent's when that holds it, else a handle the checks hold
// until their next call (Handles::Recheck).
struct CheckedLocation {
    std::string root;
    platform::LocatedEntry entry;
    int parentFd = -1;
};

// The short way to CleanupPlanPolicy::validate plus locating the entry, for many paths under
// the same allowed roots in one step (preparing or applying one plan).
//
// validate() resolves every path through its links (realpath: one readlink per component)
// and the matched root twice more. Once the entry has been located through handles that
// refuse every link below the root, the path's resolved form is known without asking the
// file system: the root's resolved form (read once here, per root) followed by the rest of the
// path as written. `locate` takes that way only when every one of its conditions holds: the
// path lies strictly below a root that is a real folder, the root opened now is the same
// folder (device, inode) as when its resolved form was read, the entry was located with no
// link on the way and is not a link itself, and the policy accepts both forms. In every other
// case it answers nothing, and the caller runs the full checks, which give the exact error
// the policy has always given. Not thread-safe; meant to live for one prepare or apply.
//
// A root inside the policy's home is opened from the home without following any link
// (SafeFs::openRootBelow), and a path inside the home whose resolved form leaves it is never
// answered here.
//
// One root is held open at a time, the root of the last path: a plan may hold a root per
// project, far more than a process may keep open, and its paths come in order, root after root.
// A root found again is opened again as the first time, and used only while it is the very
// folder read first (device, inode and birth time); else the full checks answer for it.
//
// How each path is found is chosen by `Handles`. Recheck finds every path as opening the root
// by its path again and walking down without links would, as a removal needs right before it
// acts: the root at its path must still be the folder read first, and each folder on the way,
// held open from the last path of the same folder, must still be the folder of that name in
// the one above it (not a link, not swapped, not moved away); any folder that is not is
// opened again. The entry's parent handle is then handed out as CheckedLocation::parentFd,
// valid until the next call. Hold keeps the root, and the last folder an entry was found in,
// open between calls without checking them again, for a pass that only looks (preparing a
// plan, or checking every item before any removal), whose answers are checked again before
// anything is removed; its answers hand out no parent handle.
class CleanupRootChecks {
public:
    enum class Handles { Recheck, Hold };

    // `policy` is not owned and must outlive this object, as must `allowedRoots` (standardized),
    // unchanged.
    CleanupRootChecks(const CleanupPlanPolicy& policy, const std::vector<std::string>& allowedRoots,
                      Handles handles = Handles::Recheck);

    [[nodiscard]] std::optional<CheckedLocation> locate(std::string_view standardizedPath,
                                                        const scan::ScanItemSource& source);

    // The allowed roots, indexed for other checks of the same paths.
    [[nodiscard]] const AllowedRootIndex& rootIndex() const noexcept { return m_rootIndex; }

private:
    struct Root {
        bool read = false;
        bool usable = false;  // a real folder that could be opened and resolved
        std::string resolved;
        platform::FileStamp stamp;  // the folder as read first
        platform::UniqueFd held;    // open while it is the current root
    };
    // One folder below a root on the way to the current folder (Handles::Recheck).
    struct HeldFolder {
        platform::UniqueFd fd;
        std::string name;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };

    Root& rootAt(std::size_t index);
    // The root at `index` opened by its path (never following a link inside the home).
    [[nodiscard]] platform::Result<platform::UniqueFd> openRoot(std::size_t index) const;
    [[nodiscard]] std::optional<platform::LocatedEntry> locateHeld(Root& root, std::size_t index,
                                                                   std::string_view relative);
    // The folder `folderPart` below the root, each folder on the way checked (or opened) as
    // Handles::Recheck describes; -1 when it cannot be reached that way.
    [[nodiscard]] int recheckedFolder(Root& root, std::size_t index, std::string_view folderPart);

    const CleanupPlanPolicy& m_policy;
    const std::vector<std::string>& m_allowedRoots;
    AllowedRootIndex m_rootIndex;  // a path's root found from its ancestors, not by a pass over the roots
    Handles m_handles;
    std::vector<Root> m_roots;
    std::size_t m_heldRoot = static_cast<std::size_t>(-1);  // the one root whose handle is open
    std::string m_resolvedHome;  // the policy's home resolved once
    // Handles::Hold: the folder the last entry was found in, by root and relative path.
    std::size_t m_folderRoot = 0;
    std::string m_folderPath;
    platform::UniqueFd m_folder;
    // Handles::Recheck: the folders from the root down to the last entry's folder.
    bool m_chainReady = false;
    std::size_t m_chainRoot = 0;
    std::string m_chainPath;
    std::vector<HeldFolder> m_chain;
};

}  // namespace sorvi::cleanup
