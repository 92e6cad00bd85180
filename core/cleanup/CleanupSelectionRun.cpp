#include "core/cleanup/CleanupSelectionRun.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/cleanup/CleanupApprovalBroker.h"
#include "core/cleanup/CleanupPlanPolicy.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "platform/Random.h"

namespace sorvi::cleanup {

namespace {

// Whether a plan error is about one item of the plan, the one its payload names, rather than
// about the plan as a whole.
bool isAboutOneItem(const CleanupPlanError& error) {
    switch (error.kind()) {
        case CleanupPlanError::Kind::OutsideAllowedScope:
        case CleanupPlanError::Kind::SymbolicLink:
        case CleanupPlanError::Kind::ProtectedPath:
        case CleanupPlanError::Kind::OnProtectionList:
        case CleanupPlanError::Kind::MissingIdentity:
        case CleanupPlanError::Kind::IdentityConflict: return !error.payload().empty();
        default: return false;
    }
}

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

// The items of the request that `error` refuses alone, by their standardised paths, each with
// its own error: every item the executor's check refuses now when it refused the plan (the
// named one at least), else the one item the error names. Empty when the error is the plan's.
std::vector<std::pair<std::string, CleanupPlanError>> refusedAlone(const Attempt& tried,
                                                                   const std::unordered_set<std::string>& requested,
                                                                   const CleanupPlanExecutor& executor) {
    std::vector<std::pair<std::string, CleanupPlanError>> alone;
    const CleanupPlanError& error = *tried.error;
    if (!isAboutOneItem(error)) return alone;
    if (tried.refusedByCheck && tried.plan) {
        for (CleanupPlanExecutor::RefusedItem& refused : executor.refusedItems(*tried.plan)) {
            alone.emplace_back(tried.plan->items[refused.index].path, std::move(refused.error));
        }
    }
    const std::string named = standardizedPlanPath(error.payload());
    const bool told = std::any_of(alone.begin(), alone.end(), [&](const auto& item) { return item.first == named; });
    if (!told && requested.contains(named)) alone.emplace_back(named, error);
    return alone;
}

}  // namespace

CleanupSelectionOutcome CleanupSelectionRun::apply(CleanupPlanRequest request, const CleanupSelectionServices& services) {
    const std::function<PlanTime()> now = services.clock ? services.clock : [] { return PlanTime::now(); };
    CleanupSelectionOutcome outcome;
    std::vector<CleanupItemReceipt> aside;  // refused alone, then not begun
    for (int round = 0; round < 2 && !request.items.empty(); ++round) {
        if (round > 0) {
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
        std::unordered_set<std::string> requested;
        for (const scan::ScanItem& item : request.items) requested.insert(standardizedPlanPath(item.path()));
        auto alone = refusedAlone(tried, requested, services.executor);
        if (alone.empty()) {
            // Nothing of the selection went: every item not refused alone fails with the error.
            const std::string reason = tried.error->errorDescription();
            for (const scan::ScanItem& item : request.items) {
                outcome.itemReceipts.push_back({standardizedPlanPath(item.path()), CleanupItemResult::Failed, reason});
            }
            outcome.failure = std::move(tried.error);
            break;
        }
        std::unordered_set<std::string> left;
        for (auto& [path, error] : alone) {
            aside.push_back({path, CleanupItemResult::Failed, error.errorDescription()});
            left.insert(path);
        }
        std::erase_if(request.items,
                      [&](const scan::ScanItem& item) { return left.contains(standardizedPlanPath(item.path())); });
        // The rest is planned again once; a second refusal leaves it as it stands.
        if (round > 0) {
            for (const scan::ScanItem& item : request.items) {
                aside.push_back({standardizedPlanPath(item.path()), CleanupItemResult::Skipped,
                                 CleanupPlanExecutor::stoppedReason()});
            }
        }
    }
    outcome.itemReceipts.insert(outcome.itemReceipts.end(), std::make_move_iterator(aside.begin()),
                                std::make_move_iterator(aside.end()));
    return outcome;
}

}  // namespace sorvi::cleanup
