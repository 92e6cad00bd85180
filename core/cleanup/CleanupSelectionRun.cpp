#include "core/cleanup/CleanupSelectionRun.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/cleanup/CleanupApprovalBroker.h"
#include "core/cleanup/CleanupPlanPolicy.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/SkipReasonClassifier.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/Random.h"

namespace sorvi::cleanup {

namespace {

// One try at the road: the plan (when the factory made one), and the application or the error
// that ended the try. `checked` tells that the executor's check refused the stored plan.
struct Attempt {
    std::optional<CleanupPlan> plan;
    std::optional<CleanupPlanApplication> application;
    std::optional<CleanupPlanError> error;
    bool refusedByCheck = false;
};

Attempt attempt(const CleanupPlanRequest& request, const CleanupSelectionServices& services,
                const std::function<PlanTime()>& now) {
    Attempt out;
    auto prepared = CleanupPlanFactory::prepare(request, services.policy);
    if (!prepared) {
        out.error = prepared.error();
        return out;
    }
    out.plan = std::move(prepared.value());
    if (auto stored = services.store.insert(*out.plan); !stored) {
        out.error = stored.error();
        return out;
    }
    auto token = services.broker.issueApproval(*out.plan, services.approvalLifetimeSeconds, now());
    if (!token) {
        out.error = token.error();
        return out;
    }
    if (services.beforeApply) services.beforeApply(*out.plan);
    auto applied = services.executor.apply(out.plan->id, token.value(), services.store, &services.broker, now());
    if (!applied) {
        out.error = applied.error();
        out.refusedByCheck = true;
        return out;
    }
    out.application = std::move(applied.value());
    return out;
}

// One item answered alone: its standardised path, why it was refused, and whether the
// executor's check of a stored plan refused it (else the factory did, as the plan was made).
struct RefusedAlone {
    std::string path;
    CleanupPlanError error;
    bool byCheck = false;
};

// The items of the request that the error of `tried` refuses alone, each with its own error:
// every item the step that refused the plan refuses now (the factory's pass over the request,
// or the executor's check of the stored plan), and the one the error names at least. Empty when
// the error is the plan's.
std::vector<RefusedAlone> refusedAlone(const Attempt& tried, const CleanupPlanRequest& request,
                                       const CleanupSelectionServices& services) {
    std::vector<RefusedAlone> alone;
    const CleanupPlanError& error = *tried.error;
    if (!error.isAboutOneItem()) return alone;
    if (tried.refusedByCheck && tried.plan) {
        for (CleanupPlanExecutor::RefusedItem& refused : services.executor.refusedItems(*tried.plan)) {
            alone.push_back({tried.plan->items[refused.index].path, std::move(refused.error), true});
        }
    } else if (!tried.refusedByCheck) {
        for (CleanupPlanFactory::RefusedItem& refused : CleanupPlanFactory::refusedItems(request, services.policy)) {
            alone.push_back({standardizedPlanPath(request.items[refused.index].path()), std::move(refused.error), false});
        }
    }
    const std::string named = standardizedPlanPath(error.payload());
    const bool told = std::any_of(alone.begin(), alone.end(), [&](const RefusedAlone& item) { return item.path == named; });
    const bool requested = std::any_of(request.items.begin(), request.items.end(), [&](const scan::ScanItem& item) {
        return standardizedPlanPath(item.path()) == named;
    });
    if (!told && requested) alone.push_back({named, error, tried.refusedByCheck});
    return alone;
}

// The receipt of an item refused alone. One cause reads the same whichever step, and whichever
// road, found it: a path that leads nowhere any more is skipped as missing; when the plan is
// made, an object that is no longer the one its scan saw is skipped as changed since the scan,
// and one the plan's rules keep out (protected, a link, out of scope) is skipped with that
// reason, as the guarded road skips it before planning; anything else (the object changed
// after its plan was made) fails with its error.
CleanupItemReceipt receiptOfRefused(const RefusedAlone& refused) {
    if (scan::ScanItemInspector::isGone(refused.path)) {
        return {refused.path, CleanupItemResult::Skipped, scan::ReceiptReasons::stored(scan::ReceiptReason::Missing)};
    }
    if (!refused.byCheck && refused.error.kind() == CleanupPlanError::Kind::IdentityConflict) {
        return {refused.path, CleanupItemResult::Skipped,
                scan::ReceiptReasons::stored(scan::ReceiptReason::ChangedSinceScan)};
    }
    if (!refused.byCheck) {
        if (auto reason = CleanupSkipClassifier::policyReason(refused.error, refused.path)) {
            return {refused.path, CleanupItemResult::Skipped, std::move(*reason)};
        }
    }
    return {refused.path, CleanupItemResult::Failed, refused.error.receiptReason()};
}

}  // namespace

CleanupSelectionOutcome CleanupSelectionRun::apply(CleanupPlanRequest request, const CleanupSelectionServices& services) {
    const std::function<PlanTime()> now = services.clock ? services.clock : [] { return PlanTime::now(); };
    CleanupSelectionOutcome outcome;
    std::vector<CleanupItemReceipt> aside;  // refused alone, then not begun
    int refusedByCheck = 0;
    for (bool first = true; !request.items.empty(); first = false) {
        if (!first) {
            request.sessionID = platform::makeUuid(platform::UuidLetters::Lower);
            request.now = now();
        }
        Attempt tried = attempt(request, services, now);
        if (tried.application) {
            std::unordered_map<scan::ScanItemID, const PlannedCleanupItem*> planned;
            for (const PlannedCleanupItem& item : tried.plan->items) planned.try_emplace(item.id, &item);
            for (const CleanupPlanItemReceipt& item : tried.application->receipt.itemReceipts) {
                const auto found = planned.find(item.itemID);
                outcome.itemReceipts.push_back(
                    {found == planned.end() ? std::string() : found->second->path, item.result, item.reason});
            }
            outcome.application = std::move(tried.application);
            break;
        }
        const std::vector<RefusedAlone> alone = refusedAlone(tried, request, services);
        if (alone.empty()) {
            // Nothing of the selection went: every item not refused alone fails with the error.
            const std::string reason = tried.error->receiptReason();
            for (const scan::ScanItem& item : request.items) {
                outcome.itemReceipts.push_back({standardizedPlanPath(item.path()), CleanupItemResult::Failed, reason});
            }
            outcome.failure = std::move(tried.error);
            break;
        }
        std::unordered_set<std::string> left;
        for (const RefusedAlone& refused : alone) {
            aside.push_back(receiptOfRefused(refused));
            left.insert(refused.path);
        }
        // Each refusal takes at least one item out of the request (every refused path is one of
        // its items), so the rounds end.
        std::erase_if(request.items,
                      [&](const scan::ScanItem& item) { return left.contains(standardizedPlanPath(item.path())); });
        // The factory's refusals cost no stored plan: the rest is always planned again. The
        // executor's check refuses a stored plan of the rest once more at most; after that the
        // rest is left as it stands.
        if (tried.refusedByCheck && ++refusedByCheck == 2) {
            for (const scan::ScanItem& item : request.items) {
                aside.push_back({standardizedPlanPath(item.path()), CleanupItemResult::Skipped,
                                 CleanupPlanExecutor::stoppedReason()});
            }
            break;
        }
    }
    outcome.itemReceipts.insert(outcome.itemReceipts.end(), std::make_move_iterator(aside.begin()),
                                std::make_move_iterator(aside.end()));
    return outcome;
}

}  // namespace sorvi::cleanup
