/*
 * Rereads the file system for the listed entries and large files of a report, and stores an
 * identity on those that pass the check against the walk.
 */
#include "core/worker-client/AnalysisListedIdentities.h"

namespace sorvi::workerclient {

namespace {

void recordIdentity(AnalysisReport::Entry& entry, const std::optional<scan::WalkStart>& walkStartedAt) {
    // Cleared first, so an early return below leaves no identity from an earlier call.
    entry.identity.reset();
    if (!entry.path || !walkStartedAt || !entry.isDirectory || !entry.size) return;
    // A folder's size is a total of the files below it, so no byte count is passed for it.
    const scan::WalkedObject walked(entry.walkedAs, *entry.isDirectory,
                                    *entry.isDirectory ? std::nullopt : std::optional(*entry.size));
    entry.identity = scan::identitySinceWalk(*entry.path, *walkStartedAt, walked);
}

}  // namespace

AnalysisReport withListedIdentities(AnalysisReport report) {
    for (auto& entry : report.entries) recordIdentity(entry, report.walkStartedAt);
    for (auto& entry : report.largeFiles) recordIdentity(entry, report.walkStartedAt);
    return report;
}

}  // namespace sorvi::workerclient
