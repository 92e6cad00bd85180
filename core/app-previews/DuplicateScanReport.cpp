/*
 * Assembles the result of a duplicate scan and derives its totals. make does the sorting and
 * clamping once; the two totals are computed from the groups on each call, so they follow later
 * changes to the public fields, while the sort order does not.
 */
#include "core/app-previews/DuplicateScanReport.h"

#include <algorithm>
#include <cstdint>

#include "platform/Saturating.h"

namespace sorvi::apppreviews {

DuplicateScanReport DuplicateScanReport::make(std::vector<std::string> rootPaths, std::vector<DuplicateGroup> groups,
                                              int visitedFiles, int inaccessibleDirectoryCount, int changedFileCount,
                                              std::int64_t contentBytesRead, int cloudOnlySkippedCount,
                                              bool isCancelled, std::chrono::system_clock::time_point generatedAt) {
    // Sorted while groups is still the local argument; it is moved into the report afterwards.
    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        return a.reclaimableBytes > b.reclaimableBytes;
    });
    DuplicateScanReport report;
    report.rootPaths = std::move(rootPaths);
    report.groups = std::move(groups);
    report.visitedFiles = visitedFiles;
    report.inaccessibleDirectoryCount = inaccessibleDirectoryCount;
    report.changedFileCount = std::max(changedFileCount, 0);
    report.contentBytesRead = std::max<std::int64_t>(contentBytesRead, 0);
    report.cloudOnlySkippedCount = std::max(cloudOnlySkippedCount, 0);
    report.isCancelled = isCancelled;
    report.generatedAt = generatedAt;
    return report;
}

std::int64_t DuplicateScanReport::totalReclaimableBytes() const {
    std::int64_t total = 0;
    for (const DuplicateGroup& group : groups) {
        // Saturating, so that very large groups cannot overflow the sum.
        total = platform::saturatingAdd(total, group.reclaimableBytes);
    }
    return total;
}

int DuplicateScanReport::duplicateFileCount() const {
    int count = 0;
    // Groups of 3 and 2 copies add 2 + 1 = 3. The lower bound keeps a group without copies from
    // subtracting one.
    for (const DuplicateGroup& group : groups) count += std::max(group.copyCount() - 1, 0);
    return count;
}

}  // namespace sorvi::apppreviews
