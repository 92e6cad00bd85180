#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/cleanup/CleanupPlan.h"
#include "core/cleanup/CleanupPlanError.h"
#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/cleanup/CleanupPlanFactory.h"
#include "core/cleanup/CleanupReceipt.h"

namespace sorvi::cleanup {

class CleanupApprovalBroker;
class CleanupPlanPolicy;
class CleanupPlanStore;

// What one selection's plans are made, kept, approved and applied with. References are not
// owned and must outlive the call.
struct CleanupSelectionServices {
    const CleanupPlanPolicy& policy;
    const CleanupPlanStore& store;
    const CleanupApprovalBroker& broker;
    const CleanupPlanExecutor& executor;
    double approvalLifetimeSeconds = 300;
    // The current time; none: the system clock.
    std::function<PlanTime()> clock;
    // Told of each plan once it is stored and approved, right before the executor applies it.
    // None: nobody is told. Tests change the file system here.
    std::function<void(const CleanupPlan&)> beforeApply;
};

// How a selection went: one receipt per item of the selection (its path the standardised path
// of the item, as the plan holds it), and the application of the plan that removed what went.
struct CleanupSelectionOutcome {
    // First the applied plan's item receipts in plan order, then the items it took with a folder
    // of it, then the items refused alone or holding one (in the order they were found), then
    // those not begun. When no plan could be applied, every item in the selection's order.
    std::vector<CleanupItemReceipt> itemReceipts;
    std::optional<CleanupPlanApplication> application;
    // The plan error that kept every item not refused alone from being removed (no plan was
    // applied); none when a plan was applied.
    std::optional<CleanupPlanError> failure;
};

// Removes a person's selection through a sealed plan, so that no changed item takes the
// selection down, however many there are. The plan is prepared, stored, approved and applied;
// when the factory or the executor's check before any removal refuses the plan for one of its
// items (changed, gone, become a link, out of scope or protected since it was read), every item
// that step refuses now (CleanupPlanFactory::refusedItems, CleanupPlanExecutor::refusedItems)
// is answered alone and the rest is planned again without them. An item answered alone reads
// the same whichever step found it: one whose path leads nowhere any more is skipped as
// "missing", one that is no longer the object its scan saw when the plan is made is skipped as
// "changed since scan", and any other (changed after its plan was made among them) fails with
// the error's text. The factory's refusals store no plan, so the rest is always planned again
// after them; the executor keeps its rule that one changed item refuses a stored plan, and
// refuses the plan of the rest once more at most: then its refused items are answered the same
// way and the others are skipped as not begun. An error that is no item's (the store, an
// approval, an expired plan) fails every item with its text.
//
// A folder goes with everything in it, so what stays keeps the folders around it: no item of
// the selection that holds an item kept on disk is planned. Holding is decided by object: a
// folder holds a kept item when it is one of the folders that really hold the item's object,
// whatever its path spells (an item chosen through a link to a chosen folder is refused as a
// link, and holds that folder), as well as when its path lies above the item's. Kept are the
// items the caller refused before the selection (`refusedBefore`: every receipt that is not a
// success or a "missing"), those refused alone here, and so in turn the folders kept for them;
// each such folder is skipped as holding a kept item. An item chosen inside a chosen folder is
// checked as the factory checks any item when the plan is made, sealed into the plan with its
// folder, and checked once more by the executor at the folder's own turn, right before the
// folder goes: one changed by then is answered alone with its reason and its folder is skipped
// as holding a kept item (the other items chosen inside that folder stay with it and read the
// same); one gone by then is skipped as missing and its folder goes. An item that the plan took
// with its folder is answered with its folder's outcome ("removed with its enclosing folder"
// when the folder went). Synchronous; adds no lock of its own.
struct CleanupSelectionRun {
    CleanupSelectionRun() = delete;

    // `request` as it would go to CleanupPlanFactory::prepare; its session identifier and time
    // are made afresh for the plan of the rest. `refusedBefore`: the receipts of the paths of
    // the same selection the caller refused itself, which are not in the request (none when it
    // refused nothing). Never fails.
    [[nodiscard]] static CleanupSelectionOutcome apply(CleanupPlanRequest request,
                                                       const CleanupSelectionServices& services,
                                                       const std::vector<CleanupItemReceipt>& refusedBefore);
};

}  // namespace sorvi::cleanup
