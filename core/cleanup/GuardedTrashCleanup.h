#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/CleanupPlan.h"
#include "core/cleanup/CleanupReceipt.h"
#include "core/scan-model/AggregateReclaimable.h"
#include "core/scan-model/DeletionDisposition.h"
#include "core/scan-model/ScanItem.h"
#include "core/scan-model/ScanItemSource.h"

namespace sorvi::cleanup {

class CleanupPlanExecutor;
class CleanupPlanStore;
class CleanupProtectionList;

// A feature's list of paths to remove, as the plugin host hands it over.
struct GuardedTrashRequest {
    std::vector<std::string> paths;
    scan::AggregateReclaimable estimatedBytesBefore;  // copied into the receipt unchanged
    CleanupPlanScope scope = CleanupPlanScope::SmartClean;
    std::optional<std::string> pluginID;
    scan::ScanItemSource source;                       // of every inspected item
    scan::DeletionRationale rationale = scan::DeletionRationale::Other;
    CleanupDestination destination = CleanupDestination::Trash;
    // What the caller's scan saw, by the caller's spelling of the path: a path whose object is
    // no longer the one the scan recorded (scan::isStillScannedObject: kind, a link's target, a
    // regular file's size and time, the birth time, beyond device and inode) is skipped as
    // changed since the scan. A path without a known item, or whose item records no whole
    // identity (device and inode alone included), is skipped as "identity unavailable": nothing
    // goes on the strength of a path alone.
    std::map<std::string, scan::ScanItem> knownItems;
    // A requested path that is a symbolic link goes as the link itself (never what it leads
    // to); otherwise it is skipped as a symbolic link.
    bool linksAsLinks = false;
};

// What the guarded path works with. References are not owned and must outlive the call.
struct GuardedTrashServices {
    const CleanupPlanStore& store;
    const CleanupPlanExecutor& executor;  // its Trash is normally TrashItemMoverDestination
    const CleanupProtectionList& protection;
    // The caller's own test of whether a path may be removed; called once per path, in order.
    std::function<bool(std::string_view path)> isAllowed;
    // The user's home folder for the plan policy.
    std::string home;
    // The current time; none: the system clock.
    std::function<PlanTime()> clock;
    // Told of each plan right before the executor applies it; none: nobody is told.
    std::function<void(const CleanupPlan&)> beforeApply;
};

// The checked road by which the plugin host removes a feature's paths: the caller's test, the
// protection list (by the standardised and the resolved path), an identity read of every item,
// the plan policy and digest, the plan store, a one-time approval and the executor's re-checks.
// Every item found changed or gone when the plan is made or checked is refused alone, and the
// others go (CleanupSelectionRun); a path that leads nowhere any more is skipped as missing at
// whichever step finds it. A requested folder that holds a requested path refused at any step
// (and still on disk) stays with it, skipped as holding a kept item; a path inside a requested
// folder that went is told as removed with it. Never fails: every path comes back in the
// receipt. Synchronous; blocks until the executor has finished; adds no lock of its own.
class GuardedTrashCleanup {
public:
    GuardedTrashCleanup() = delete;

    static constexpr std::string_view caller = "sorvi-app-ui";
    static constexpr double planLifetimeSeconds = 900;
    static constexpr double approvalLifetimeSeconds = 300;

    [[nodiscard]] static CleanupExecutionReceipt execute(const GuardedTrashRequest& request,
                                                         const GuardedTrashServices& services);
};

}  // namespace sorvi::cleanup
