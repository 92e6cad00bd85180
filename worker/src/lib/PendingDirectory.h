#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/UniqueFd.h"

namespace sorvi::worker {

// A directory waiting on a depth-first stack of one of the sequential scans. It keeps its
// parent's handle open (shared with its siblings) so that it is reopened relative to the
// parent, never through a path that a symbolic link could redirect.
struct PendingDirectory {
    std::string path;
    std::shared_ptr<platform::UniqueFd> parent;  // null for a scan root
    std::uint32_t nameLength = 0;
    std::uint64_t depth = 0;       // components below the scan root
    std::uint64_t device = 0;      // as the parent's listing saw it
    std::size_t owner = 0;         // scan-specific tag (for example the owning listed path)

    // Opens the directory and drops the parent reference. A root is opened by its path and
    // may be a symbolic link to a directory (`followRoot`); a child never follows one.
    // On success, a directory on a pseudo file system (proc, sysfs, …) is refused with
    // errno EXDEV, so no scan descends into one.
    [[nodiscard]] std::shared_ptr<platform::UniqueFd> open(bool followRoot);

    [[nodiscard]] std::string_view name() const {
        return std::string_view(path).substr(path.size() - nameLength);
    }
};

}  // namespace sorvi::worker
