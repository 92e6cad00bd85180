#include "core/cleanup/GuardedTrashCleanup.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "core/cleanup/CleanupApprovalBroker.h"
#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/cleanup/CleanupPlanFactory.h"
#include "core/cleanup/CleanupPlanPolicy.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/CleanupProtectionListCheck.h"
#include "core/cleanup/CleanupProtectionListMatcher.h"
#include "core/cleanup/CleanupSelectionRun.h"
#include "core/cleanup/SkipReasonClassifier.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/TextFields.h"

namespace sorvi::cleanup {

namespace {

constexpr std::string_view kIdentityUnavailable = scan::ReceiptReasons::english(scan::ReceiptReason::IdentityUnavailable);
constexpr std::string_view kSymbolicLink = scan::ReceiptReasons::english(scan::ReceiptReason::SymbolicLink);
constexpr std::string_view kChangedSinceScan = scan::ReceiptReasons::english(scan::ReceiptReason::ChangedSinceScan);
constexpr std::string_view kMissing = scan::ReceiptReasons::english(scan::ReceiptReason::Missing);

// Whether the object found at a path is not the one the caller's scan saw there
// (scan::isStillScannedObject). An object whose identity could not be read now is taken as
// changed.
bool changedSinceScan(const scan::ScanItem& known, const scan::ScanItem& found) {
    return !found.objectIdentity() || !scan::isStillScannedObject(known, *found.objectIdentity());
}

// Receipts store a reason's English text whatever the language in force; it is translated when shown.
std::string notUtf8Reason() { return scan::ReceiptReasons::stored(scan::ReceiptReason::NotValidUtf8); }

// A requested path that goes into the plan, and the caller's spellings that it stands for.
struct GuardedPlannedPath {
    std::string standard;
    std::size_t receiptSlot = 0;
};

CleanupItemReceipt receiptFor(std::string path, CleanupItemResult result, std::string_view reason) {
    return CleanupItemReceipt{std::move(path), result, std::string(reason)};
}

}  // namespace

CleanupExecutionReceipt GuardedTrashCleanup::execute(const GuardedTrashRequest& request,
                                                     const GuardedTrashServices& services) {
    const auto now = [&] { return services.clock ? services.clock() : PlanTime::now(); };
    const scan::DeletionMethod method =
        request.destination == CleanupDestination::Trash ? scan::DeletionMethod::MoveToTrash : scan::DeletionMethod::Permanent;

    // The receipts of paths refused before the plan, by request position.
    std::vector<std::optional<CleanupItemReceipt>> slots(request.paths.size());
    std::vector<scan::ScanItem> inspected;
    std::vector<std::string> allowedRoots;
    std::vector<std::size_t> inspectedSlots;
    std::vector<GuardedPlannedPath> planned;
    // A path asked twice (in any spelling) is answered once, by the answer to its first asking:
    // a second receipt would tell of one path twice, "skipped" beside the folder that went.
    std::set<std::string> asked;
    std::size_t repeats = 0;
    const CleanupPlanPolicy policy(CleanWhitelistMatcher::standardizedPath(services.home));

    for (std::size_t slot = 0; slot < request.paths.size(); ++slot) {
        const std::string& path = request.paths[slot];
        if (!asked.insert(platform::isValidUtf8(path) ? CleanWhitelistMatcher::standardizedPath(path) : path).second) {
            ++repeats;
            continue;
        }
        const auto answer = [&](CleanupItemResult result, std::string_view reason) {
            slots[slot] = receiptFor(path, result, reason);
        };
        // A name that is not UTF-8 cannot be sealed into a plan; it must not sink the others.
        if (!platform::isValidUtf8(path)) {
            answer(CleanupItemResult::Skipped, notUtf8Reason());
            continue;
        }
        if (!services.isAllowed || !services.isAllowed(path)) {
            answer(CleanupItemResult::Skipped, CleanupSkipClassifier::storedReason(path));
            continue;
        }
        if (services.protection.isUnreadable()) {
            answer(CleanupItemResult::Skipped, CleanupProtectionList::unreadableReason);
            continue;
        }
        const std::string standard = CleanWhitelistMatcher::standardizedPath(path);
        const auto item = scan::ScanItemInspector::inspect(
            standard, std::nullopt, request.source, std::nullopt,
            scan::DeletionDisposition::allowed(method, request.rationale), scan::DeletionRisk::Review);
        // Only an object that may hold entries is kept for what the list may protect inside it.
        if (services.protection.blocksRemoval(path, item ? removedObjectOf(item->kind()) : RemovedObject::MayHoldEntries)) {
            answer(CleanupItemResult::Skipped, CleanupProtectionList::protectedReason);
            continue;
        }
        if (!item) {
            // A path that no longer leads anywhere was removed since the scan: nothing is left
            // to remove, as every road tells it; one that this user cannot reach could not be
            // read, as every road tells that.
            if (item.error().isGone()) {
                answer(CleanupItemResult::Skipped, kMissing);
            } else if (item.error().isUnreadable()) {
                answer(CleanupItemResult::Failed, scan::ReceiptReasons::unreadable(item.error().errorNumber));
            } else {
                answer(CleanupItemResult::Failed, kIdentityUnavailable);
            }
            continue;
        }
        if (item->kind() == scan::ScanItemKind::SymbolicLink && !request.linksAsLinks) {
            answer(CleanupItemResult::Skipped, kSymbolicLink);
            continue;
        }
        // Nothing goes that the caller's scan did not identify in full: device and inode alone
        // may belong to another file that took the scanned one's place. A path the scan listed
        // without an identity is one whose object the scan could not hold to be the one it
        // measured (scan::identitySinceWalk refused it): changed since the scan, as its page
        // says of every object that changed.
        const auto known = request.knownItems.find(path);
        if (known == request.knownItems.end()) {
            answer(CleanupItemResult::Skipped, kIdentityUnavailable);
            continue;
        }
        if (!known->second.objectIdentity()) {
            answer(CleanupItemResult::Skipped, kChangedSinceScan);
            continue;
        }
        if (changedSinceScan(known->second, *item)) {
            answer(CleanupItemResult::Skipped, kChangedSinceScan);
            continue;
        }
        // The plan takes no path the policy keeps out (this platform's protected system, home
        // and private locations): such a path is skipped with its own reason, so that it does
        // not sink the plan of the others.
        const auto finalLink = item->kind() == scan::ScanItemKind::SymbolicLink ? CleanupPlanPolicy::FinalLink::IsTheItem
                                                                                 : CleanupPlanPolicy::FinalLink::Followed;
        if (auto allowed = policy.validate(item->path(), request.source, {platform::parentPath(item->path())}, finalLink);
            !allowed) {
            answer(CleanupItemResult::Skipped,
                   CleanupSkipClassifier::policyReason(allowed.error(), path).value_or(allowed.error().receiptReason()));
            continue;
        }
        inspected.push_back(item.value());
        inspectedSlots.push_back(slot);
        allowedRoots.push_back(platform::parentPath(item->path()));
    }

    // A repeat of a path is answered as one instead of being planned twice. The planned paths by
    // their standardised path (views into `planned`, which never reallocates). A path inside
    // another requested folder is planned with it: the selection run checks it and keeps the
    // folder when it must stay.
    std::unordered_map<std::string_view, std::size_t> plannedAt;
    {
        std::vector<std::size_t> order(inspected.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return inspected[a].path() < inspected[b].path(); });
        planned.reserve(inspected.size());
        std::vector<scan::ScanItem> kept;
        std::vector<std::string> keptRoots;
        for (std::size_t index : order) {
            if (plannedAt.contains(inspected[index].path())) {
                ++repeats;
                continue;
            }
            planned.push_back({inspected[index].path(), inspectedSlots[index]});
            plannedAt.emplace(planned.back().standard, planned.size() - 1);
            kept.push_back(inspected[index]);
            keptRoots.push_back(allowedRoots[index]);
        }
        inspected = std::move(kept);  // the factory sorts the plan's items itself
        allowedRoots = std::move(keptRoots);
    }
    const auto plannedSlot = [&](const std::string& standard) -> std::optional<std::size_t> {
        const auto found = plannedAt.find(standard);
        if (found == plannedAt.end()) return std::nullopt;
        return planned[found->second].receiptSlot;
    };

    // What was refused before the plan, in request order: what of it stays on disk keeps the
    // requested folders around it.
    std::vector<CleanupItemReceipt> refusedBefore;
    for (std::optional<CleanupItemReceipt>& refused : slots) {
        if (refused) refusedBefore.push_back(std::move(*refused));
    }
    std::vector<CleanupItemReceipt> planReceipts;
    if (!inspected.empty()) {
        const CleanupProtectionListCheck protection(services.protection);
        CleanupPlanRequest planRequest;
        planRequest.items = inspected;
        planRequest.caller = std::string(caller);
        planRequest.sessionID = platform::asciiLowercased(platform::makeUuid());
        planRequest.scope = request.scope;
        planRequest.pluginID = request.pluginID;
        planRequest.allowedRoots = allowedRoots;
        planRequest.destination = request.destination;
        planRequest.expiresAfter = planLifetimeSeconds;
        planRequest.now = now();
        planRequest.protection = &protection;
        planRequest.linksAsLinks = request.linksAsLinks;

        const CleanupApprovalBroker broker;
        const CleanupSelectionServices selection{policy, services.store, broker, services.executor,
                                                 approvalLifetimeSeconds, now, services.beforeApply};
        CleanupSelectionOutcome outcome =
            CleanupSelectionRun::apply(std::move(planRequest), selection, refusedBefore);
        if (!outcome.application) {
            // Nothing went: the receipts in the order the paths were asked for.
            std::stable_sort(outcome.itemReceipts.begin(), outcome.itemReceipts.end(),
                             [&](const CleanupItemReceipt& a, const CleanupItemReceipt& b) {
                                 return plannedSlot(a.path).value_or(0) < plannedSlot(b.path).value_or(0);
                             });
        }
        for (CleanupItemReceipt& item : outcome.itemReceipts) {
            // The caller's own spelling, so that it can find its path in the receipt.
            if (const std::optional<std::size_t> slot = plannedSlot(item.path)) item.path = request.paths[*slot];
            planReceipts.push_back(std::move(item));
        }
    }
    // Refusals in request order, then the plan's receipts.
    std::vector<CleanupItemReceipt> receipts = std::move(refusedBefore);
    receipts.insert(receipts.end(), planReceipts.begin(), planReceipts.end());

    CleanupExecutionReceipt receipt;
    receipt.requestedCount = static_cast<std::int64_t>(request.paths.size() - repeats);
    for (const CleanupItemReceipt& item : receipts) {
        switch (item.result) {
        case CleanupItemResult::Succeeded: ++receipt.succeededCount; break;
        case CleanupItemResult::Skipped: ++receipt.skippedCount; break;
        case CleanupItemResult::Failed: ++receipt.failedCount; break;
        }
    }
    receipt.estimatedBytesBefore = request.estimatedBytesBefore;
    receipt.itemReceipts = std::move(receipts);
    receipt.destination = request.destination;
    return receipt;
}

}  // namespace sorvi::cleanup
