#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/app-previews/DuplicateGroup.h"

namespace sorvi::apppreviews {

// The result of one duplicate scan: the confirmed groups and what the scan could not compare.
// A plain value that lives in memory only.
struct DuplicateScanReport {
    std::vector<std::string> rootPaths;  // the scan roots, in the scope's order
    std::vector<DuplicateGroup> groups;  // largest reclaimableBytes first
    int visitedFiles = 0;                // candidates accepted while enumerating
    // Roots that are no readable folder, folders that could not be listed, regular files without
    // a snapshot (empty ones included) and hash attempts that ended unreadable.
    int inaccessibleDirectoryCount = 0;
    int changedFileCount = 0;             // candidates that changed while being compared
    std::int64_t contentBytesRead = 0;    // all hashing, partial and full
    int cloudOnlySkippedCount = 0;        // files whose data is not on the disk
    // Folders below a root that lie in the system's own trees (see
    // DuplicateScanScope::isSystemDirectory) and so were not entered: a root such as /usr is
    // read no further than its own files.
    int excludedSystemFolderCount = 0;
    bool isCancelled = false;
    std::chrono::system_clock::time_point generatedAt{};

    // Sorts the groups by reclaimableBytes, largest first, keeping the given order among equal
    // values, and replaces a negative changed, bytes-read or cloud-only count by 0.
    [[nodiscard]] static DuplicateScanReport make(std::vector<std::string> rootPaths, std::vector<DuplicateGroup> groups,
                                                  int visitedFiles, int inaccessibleDirectoryCount,
                                                  int changedFileCount, std::int64_t contentBytesRead,
                                                  int cloudOnlySkippedCount, bool isCancelled,
                                                  std::chrono::system_clock::time_point generatedAt);

    // Sum of the groups' reclaimable bytes (saturating); 0 without groups.
    [[nodiscard]] std::int64_t totalReclaimableBytes() const;
    // Copies beyond the first in every group.
    [[nodiscard]] int duplicateFileCount() const;

    friend bool operator==(const DuplicateScanReport&, const DuplicateScanReport&) = default;
};

}  // namespace sorvi::apppreviews
