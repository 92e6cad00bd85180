#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SafeFs.h"

namespace sorvi::scan {
struct ScanItemSource;
}

namespace sorvi::cleanup {

class CleanupPlanPolicy;

// A planned path found below its allowed root, with the root it matched.
struct CheckedLocation {
    std::string root;
    platform::LocatedEntry entry;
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
class CleanupRootChecks {
public:
    // `policy` is not owned and must outlive this object; `allowedRoots` are standardized.
    CleanupRootChecks(const CleanupPlanPolicy& policy, const std::vector<std::string>& allowedRoots);

    [[nodiscard]] std::optional<CheckedLocation> locate(std::string_view standardizedPath,
                                                        const scan::ScanItemSource& source);

private:
    struct Root {
        bool read = false;
        bool usable = false;  // a real folder that could be opened and resolved
        std::string resolved;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };

    Root& rootAt(std::size_t index);

    const CleanupPlanPolicy& m_policy;
    const std::vector<std::string>& m_allowedRoots;
    std::vector<Root> m_roots;
};

}  // namespace sorvi::cleanup
