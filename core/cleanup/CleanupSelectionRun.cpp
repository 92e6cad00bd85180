#include "core/cleanup/CleanupSelectionRun.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/cleanup/CleanupApprovalBroker.h"
#include "core/cleanup/CleanupPlanPolicy.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/ReceiptRows.h"
#include "core/cleanup/SkipReasonClassifier.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/SafeFs.h"

namespace sorvi::cleanup {

namespace {

// One item answered alone: its standardised path, why it was refused, and whether the
// executor's check of a stored plan refused it (else the factory's checks did).
struct RefusedAlone {
    std::string path;
    CleanupPlanError error;
    bool byCheck = false;
};

// The step of a try that refused its plan.
enum class RefusedAt {
    Plan,      // the factory, as the plan was made
    Executor,  // the executor's check of the stored plan before any removal
};

// One try at the road: the plan (when the factory made one), and the application or the error
// that ended the try, with the step that refused the plan.
struct Attempt {
    std::optional<CleanupPlan> plan;
    std::optional<CleanupPlanApplication> application;
    std::optional<CleanupPlanError> error;
    RefusedAt refusedAt = RefusedAt::Plan;
};

// Walks the ancestors of a standardised path, nearest first, until `visit` answers true.
template <typename Visit>
void forEachAncestor(const std::string& path, Visit&& visit) {
    for (std::string at = platform::parentPath(path); !at.empty() && at != path; at = platform::parentPath(at)) {
        if (visit(at) || at == "/") return;
    }
}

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
        out.refusedAt = RefusedAt::Executor;
        return out;
    }
    out.application = std::move(applied.value());
    return out;
}

// The items of the request that the error of `tried` refuses alone, each with its own error:
// every item the step that refused the plan refuses now (the factory's pass over the request or
// the executor's check of the stored plan),
// and the one the error names at least. Empty when the error is the plan's.
std::vector<RefusedAlone> refusedAlone(const Attempt& tried, const CleanupPlanRequest& request,
                                       const CleanupSelectionServices& services) {
    std::vector<RefusedAlone> alone;
    const CleanupPlanError& error = *tried.error;
    if (!error.isAboutOneItem()) return alone;
    const bool byCheck = tried.refusedAt == RefusedAt::Executor;
    switch (tried.refusedAt) {
    case RefusedAt::Executor:
        if (!tried.plan) break;
        for (CleanupPlanExecutor::RefusedItem& refused : services.executor.refusedItems(*tried.plan)) {
            alone.push_back({tried.plan->items[refused.index].path, std::move(refused.error), true});
        }
        break;
    case RefusedAt::Plan:
        for (CleanupPlanFactory::RefusedItem& refused : CleanupPlanFactory::refusedItems(request, services.policy)) {
            alone.push_back({standardizedPlanPath(request.items[refused.index].path()), std::move(refused.error), false});
        }
        break;
    }
    const std::string named = standardizedPlanPath(error.payload());
    const bool told = std::any_of(alone.begin(), alone.end(), [&](const RefusedAlone& item) { return item.path == named; });
    const bool requested = std::any_of(request.items.begin(), request.items.end(), [&](const scan::ScanItem& item) {
        return standardizedPlanPath(item.path()) == named;
    });
    if (!told && requested) alone.push_back({named, error, byCheck});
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

// Adds the standardised path of an item that a receipt tells is still on disk (not removed, not
// found gone) to `kept`.
void keepIfOnDisk(const CleanupItemReceipt& receipt, std::unordered_set<std::string>& kept) {
    if (receipt.result == CleanupItemResult::Succeeded || ReceiptRows::isGone(receipt)) return;
    if (std::string path = standardizedPlanPath(receipt.path); !path.empty()) kept.insert(std::move(path));
}

// A folder object on disk, by device and inode.
struct FolderKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FolderKey&, const FolderKey&) = default;
};

struct FolderKeyHash {
    std::size_t operator()(const FolderKey& key) const noexcept {
        return std::hash<std::uint64_t>{}(key.device) ^ (std::hash<std::uint64_t>{}(key.inode) * 0x9E3779B97F4A7C15ULL);
    }
};

// The folder object at `path` now, read without following a final link (a link to a folder is
// not the folder: a removal takes the link alone); none for anything but a folder.
std::optional<FolderKey> folderAt(const std::string& path) {
    const auto stamp = platform::SafeFs::statPath(path);
    if (!stamp || stamp->kind != platform::FileKind::Directory) return std::nullopt;
    return FolderKey{stamp->device, stamp->inode};
}

// Every folder that really holds the object at the standardised `path`, by object: its own
// folder found with every link on the way resolved, and each folder above that one, whatever
// the spelling of `path` (a folder's link spells the same object under another name).
// `seen` holds the folders (by resolved path) whose own folders are already added, and the
// kept items' folders as spelled, already resolved: many kept items share their folders.
struct HoldingFolders {
    std::unordered_set<FolderKey, FolderKeyHash> objects;
    std::unordered_set<std::string> seen;
    std::unordered_set<std::string> resolvedFolders;
};

void addFoldersHolding(const std::string& path, HoldingFolders& folders) {
    const std::string spelledFolder = platform::parentPath(path);
    if (spelledFolder.empty() || spelledFolder == path || !folders.resolvedFolders.insert(spelledFolder).second) return;
    const std::string resolved = resolvedEntryPath(path);
    if (resolved.empty()) return;
    forEachAncestor(resolved, [&](const std::string& at) {
        if (!folders.seen.insert(at).second) return true;  // it and every folder above it are in
        if (const auto folder = folderAt(at)) folders.objects.insert(*folder);
        return false;
    });
}

// Sets aside every item of the request that a kept item lies inside: a folder goes with
// everything in it, so it stays with what stays. Inside is decided by object as well as by
// path: an item kept under a spelling through a link holds the folder that really holds it.
// Each is answered as holding a kept item, and is kept in its turn.
void setAsideHolders(CleanupPlanRequest& request, std::unordered_set<std::string>& kept,
                     std::vector<CleanupItemReceipt>& aside) {
    if (kept.empty() || request.items.empty()) return;
    std::unordered_map<std::string, bool> holds;  // by the standardised path of each requested item
    for (const scan::ScanItem& item : request.items) holds.emplace(standardizedPlanPath(item.path()), false);
    HoldingFolders holding;  // the folders that really hold a kept item
    for (const std::string& path : kept) {
        forEachAncestor(path, [&](const std::string& at) {
            if (const auto found = holds.find(at); found != holds.end()) found->second = true;
            return false;
        });
        addFoldersHolding(path, holding);
    }
    for (auto& [path, holdsKept] : holds) {
        if (holdsKept) continue;
        if (const auto folder = folderAt(path); folder && holding.objects.contains(*folder)) holdsKept = true;
    }
    std::erase_if(request.items, [&](const scan::ScanItem& item) {
        std::string path = standardizedPlanPath(item.path());
        if (!holds.at(path)) return false;
        aside.push_back(
            {path, CleanupItemResult::Skipped, scan::ReceiptReasons::stored(scan::ReceiptReason::HoldsKeptItem)});
        kept.insert(std::move(path));
        return true;
    });
}

// The receipts of the request's items that the plan took with a folder of it: each one its
// folder's turn answered on its own (`heldReceipts`: gone, or changed and so holding its folder
// back) as that turn told it, any other as what became of its folder, as removed with it when
// it went.
std::vector<CleanupItemReceipt> receiptsInsideFolders(const CleanupPlanRequest& request,
                                                      const std::vector<CleanupItemReceipt>& planReceipts,
                                                      const std::vector<CleanupItemReceipt>& heldReceipts) {
    std::unordered_map<std::string_view, const CleanupItemReceipt*> byPath;
    for (const CleanupItemReceipt& receipt : planReceipts) byPath.emplace(receipt.path, &receipt);
    std::unordered_map<std::string_view, const CleanupItemReceipt*> heldByPath;
    for (const CleanupItemReceipt& receipt : heldReceipts) heldByPath.emplace(receipt.path, &receipt);
    std::vector<CleanupItemReceipt> inside;
    std::unordered_set<std::string> told;
    for (const scan::ScanItem& item : request.items) {
        std::string path = standardizedPlanPath(item.path());
        if (byPath.contains(path) || !told.insert(path).second) continue;
        if (const auto held = heldByPath.find(path); held != heldByPath.end()) {
            inside.push_back(*held->second);
            continue;
        }
        const CleanupItemReceipt* folder = nullptr;
        forEachAncestor(path, [&](const std::string& at) {
            const auto found = byPath.find(at);
            if (found != byPath.end()) folder = found->second;
            return folder != nullptr;
        });
        if (folder == nullptr) {
            inside.push_back({std::move(path), CleanupItemResult::Failed,
                              scan::ReceiptReasons::stored(scan::ReceiptReason::IdentityUnavailable)});
        } else if (folder->result == CleanupItemResult::Succeeded) {
            inside.push_back({std::move(path), CleanupItemResult::Succeeded,
                              scan::ReceiptReasons::stored(scan::ReceiptReason::RemovedWithFolder)});
        } else {
            inside.push_back({std::move(path), folder->result, folder->reason});
        }
    }
    return inside;
}

}  // namespace

CleanupSelectionOutcome CleanupSelectionRun::apply(CleanupPlanRequest request, const CleanupSelectionServices& services,
                                                   const std::vector<CleanupItemReceipt>& refusedBefore) {
    const std::function<PlanTime()> now = services.clock ? services.clock : [] { return PlanTime::now(); };
    CleanupSelectionOutcome outcome;
    std::vector<CleanupItemReceipt> aside;  // refused alone or holding what was, then not begun
    // What stays on disk of the selection so far, by standardised path: no item that holds one
    // of them is planned.
    std::unordered_set<std::string> kept;
    for (const CleanupItemReceipt& receipt : refusedBefore) keepIfOnDisk(receipt, kept);
    setAsideHolders(request, kept, aside);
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
            std::vector<CleanupItemReceipt> inside =
                receiptsInsideFolders(request, outcome.itemReceipts, tried.application->heldItemReceipts);
            outcome.itemReceipts.insert(outcome.itemReceipts.end(), std::make_move_iterator(inside.begin()),
                                        std::make_move_iterator(inside.end()));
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
            keepIfOnDisk(aside.back(), kept);
            left.insert(refused.path);
        }
        // Each refusal takes at least one item out of the request (every refused path is one of
        // its items), so the rounds end.
        std::erase_if(request.items,
                      [&](const scan::ScanItem& item) { return left.contains(standardizedPlanPath(item.path())); });
        setAsideHolders(request, kept, aside);
        // The factory's refusals cost no stored plan: the rest is always planned again. The
        // executor's check of a stored plan refuses a plan of the rest once more at most; after
        // that the rest is left as it stands.
        if (tried.refusedAt != RefusedAt::Plan && ++refusedByCheck == 2) {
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
