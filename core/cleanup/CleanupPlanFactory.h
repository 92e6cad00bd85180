#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/cleanup/CleanupPlan.h"
#include "core/cleanup/CleanupPlanError.h"
#include "core/cleanup/CleanupPlanPolicy.h"
#include "core/scan-model/ScanItem.h"

namespace sorvi::cleanup {

class CleanupProtectionCheck;

// Everything a caller hands the factory for one plan.
struct CleanupPlanRequest {
    std::vector<scan::ScanItem> items;
    std::string caller;
    std::string sessionID;
    CleanupPlanScope scope = CleanupPlanScope::SmartClean;
    std::optional<std::string> pluginID;
    std::vector<std::string> allowedRoots;
    CleanupDestination destination = CleanupDestination::Permanent;
    double expiresAfter = 0;  // seconds; below 1 (or not a number) counts as 1
    PlanTime now;
    // The user's protection list, when the caller has one: an unreadable list refuses the
    // plan with protectionListUnreadable, a blocked item with onProtectionList. Not owned.
    const CleanupProtectionCheck* protection = nullptr;
    // A symbolic link among the items is planned as itself, by its own identity: removing it
    // moves or removes the link, never what it leads to. Otherwise a link fails the plan with
    // symbolicLink.
    bool linksAsLinks = false;
};

// The only maker of cleanup plans. Stateless; reads the file system afresh on every call and
// may run on any thread. It stores nothing: the caller inserts the plan into the plan store.
class CleanupPlanFactory {
public:
    CleanupPlanFactory() = delete;

    // Checks every root and item, reads each item's identity without following links, sums
    // the requested capacity and seals the plan with its digest. The first failure ends it.
    // Items are sorted by path; an item whose standardized path repeats an earlier one is
    // dropped, and one that lies inside another item of the request (removed with it) is checked
    // like any other, so that a folder is never planned around a refused item, and then sealed
    // into the outermost planned folder that holds it (PlannedCleanupItem::heldItems) instead of
    // being planned alone; an item spelled through a link to a folder fails with symbolicLink,
    // as the removal, which follows no link below a root, would refuse it;
    // an item whose scanned identity differs from the one on disk, or that records only a device
    // and inode, fails with identityConflict (an item that records nothing is planned as found);
    // a path that is not valid UTF-8 fails with encoding, as it cannot be sealed without loss.
    [[nodiscard]] static platform::Result<CleanupPlan, CleanupPlanError> prepare(const CleanupPlanRequest& request,
                                                                                 const CleanupPlanPolicy& policy);

    // One item of a request that the factory refuses on its own, and why.
    struct RefusedItem {
        std::size_t index = 0;  // in request.items
        CleanupPlanError error;
    };
    // Every item of `request` checked as prepare checks them, but through to the end: each item
    // refused on its own (out of scope, protected, a link, gone, or no longer the object its
    // scan saw), in path order. The pass stops at a failure that is the whole request's (its
    // roots, a destination, an unreadable protection list), with the items refused before it.
    // Empty when prepare refuses no single item now. For a caller whose request prepare
    // refused, to learn which items to leave out.
    [[nodiscard]] static std::vector<RefusedItem> refusedItems(const CleanupPlanRequest& request,
                                                               const CleanupPlanPolicy& policy);
};

}  // namespace sorvi::cleanup
