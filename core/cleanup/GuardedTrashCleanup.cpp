#include "core/cleanup/GuardedTrashCleanup.h"

#include <algorithm>
#include <cctype>

#include "core/cleanup/CleanupApprovalBroker.h"
#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/cleanup/CleanupPlanFactory.h"
#include "core/cleanup/CleanupPlanPolicy.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/CleanupProtectionListCheck.h"
#include "core/cleanup/CleanupProtectionListMatcher.h"
#include "core/cleanup/SkipReasonClassifier.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/Paths.h"
#include "platform/Random.h"

namespace sorvi::cleanup {

namespace {

constexpr std::string_view kIdentityUnavailable = "identity unavailable";
constexpr std::string_view kSymbolicLink = "symbolic link";

CleanupItemReceipt receiptFor(std::string path, CleanupItemResult result, std::string_view reason) {
    return CleanupItemReceipt{std::move(path), result, std::string(reason)};
}

std::string lowerCaseSessionID() {
    std::string id = platform::makeUuid();
    std::transform(id.begin(), id.end(), id.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return id;
}

}  // namespace

CleanupExecutionReceipt GuardedTrashCleanup::execute(const GuardedTrashRequest& request,
                                                     const GuardedTrashServices& services) {
    const auto now = [&] { return services.clock ? services.clock() : PlanTime::now(); };
    const scan::DeletionMethod method =
        request.destination == CleanupDestination::Trash ? scan::DeletionMethod::MoveToTrash : scan::DeletionMethod::Permanent;

    std::vector<CleanupItemReceipt> receipts;
    std::vector<scan::ScanItem> inspected;
    std::vector<std::string> allowedRoots;

    for (const std::string& path : request.paths) {
        if (!services.isAllowed || !services.isAllowed(path)) {
            receipts.push_back(receiptFor(path, CleanupItemResult::Skipped, CleanupSkipClassifier::storedReason(path)));
            continue;
        }
        if (services.protection.isUnreadable()) {
            receipts.push_back(receiptFor(path, CleanupItemResult::Skipped, CleanupProtectionList::unreadableReason));
            continue;
        }
        if (services.protection.blocksRemoval(path)) {
            receipts.push_back(receiptFor(path, CleanupItemResult::Skipped, CleanupProtectionList::protectedReason));
            continue;
        }
        const std::string standard = CleanWhitelistMatcher::standardizedPath(path);
        const scan::InspectionResult item = scan::ScanItemInspector::inspect(
            standard, std::nullopt, request.source, std::nullopt,
            scan::DeletionDisposition::allowed(method, request.rationale), scan::DeletionRisk::Review);
        if (!item) {
            receipts.push_back(receiptFor(path, CleanupItemResult::Failed, kIdentityUnavailable));
            continue;
        }
        if (item->kind() == scan::ScanItemKind::SymbolicLink) {
            receipts.push_back(receiptFor(path, CleanupItemResult::Skipped, kSymbolicLink));
            continue;
        }
        inspected.push_back(item.value());
        allowedRoots.push_back(platform::parentPath(item->path()));
    }

    if (!inspected.empty()) {
        const CleanupProtectionListCheck protection(services.protection);
        CleanupPlanRequest planRequest;
        planRequest.items = inspected;
        planRequest.caller = std::string(caller);
        planRequest.sessionID = lowerCaseSessionID();
        planRequest.scope = request.scope;
        planRequest.pluginID = request.pluginID;
        planRequest.allowedRoots = allowedRoots;
        planRequest.destination = request.destination;
        planRequest.expiresAfter = planLifetimeSeconds;
        planRequest.now = now();
        planRequest.protection = &protection;
        const CleanupPlanPolicy policy(CleanWhitelistMatcher::standardizedPath(services.home));

        std::optional<CleanupPlanError> failure;
        std::optional<CleanupPlanApplication> application;
        std::optional<CleanupPlan> plan;
        if (auto prepared = CleanupPlanFactory::prepare(planRequest, policy); !prepared) {
            failure = prepared.error();
        } else {
            plan = std::move(prepared.value());
        }
        if (!failure) {
            if (auto stored = services.store.insert(*plan); !stored) failure = stored.error();
        }
        const CleanupApprovalBroker broker;
        std::string token;
        if (!failure) {
            if (auto issued = broker.issueApproval(*plan, approvalLifetimeSeconds, now()); !issued) {
                failure = issued.error();
            } else {
                token = issued.value();
            }
        }
        if (!failure) {
            if (auto applied = services.executor.apply(plan->id, token, services.store, &broker, now()); !applied) {
                failure = applied.error();
            } else {
                application = std::move(applied.value());
            }
        }

        if (failure) {
            const std::string reason = failure->errorDescription();
            for (const scan::ScanItem& item : inspected) {
                receipts.push_back(receiptFor(item.path(), CleanupItemResult::Failed, reason));
            }
        } else {
            for (const CleanupPlanItemReceipt& itemReceipt : application->receipt.itemReceipts) {
                const auto planned = std::find_if(plan->items.begin(), plan->items.end(),
                                                  [&](const PlannedCleanupItem& p) { return p.id == itemReceipt.itemID; });
                receipts.push_back(CleanupItemReceipt{planned == plan->items.end() ? std::string() : planned->path,
                                                      itemReceipt.result, itemReceipt.reason});
            }
        }
    }

    CleanupExecutionReceipt receipt;
    receipt.requestedCount = static_cast<std::int64_t>(request.paths.size());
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

std::set<std::string> GuardedTrashCleanup::succeededPaths(const CleanupExecutionReceipt& receipt) {
    std::set<std::string> paths;
    for (const CleanupItemReceipt& item : receipt.itemReceipts) {
        if (item.result == CleanupItemResult::Succeeded) paths.insert(item.path);
    }
    return paths;
}

}  // namespace sorvi::cleanup
