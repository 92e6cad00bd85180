#include "core/cleanup/CleanupPlanExecutor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "core/cleanup/AllowedRootIndex.h"
#include "core/cleanup/CleanupApprovalBroker.h"
#include "core/cleanup/CleanupItemRuns.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/CleanupProtectionCheck.h"
#include "core/cleanup/CleanupRootChecks.h"
#include "core/cleanup/TrashItemFailure.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/ScanItemAccounting.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/scan-model/SystemMessageText.h"
#include "core/scan-model/VolumeCapacity.h"
#include "platform/Paths.h"
#include "platform/Trash.h"

namespace sorvi::cleanup {

namespace {

// Safe-layer failures that mean the planned object is not there as planned, or cannot be read
// (a folder on its way refuses this user), told as the plan errors the user knows.
std::optional<CleanupPlanError> planErrorFor(const platform::Error& error, const std::string& path) {
    if (scan::ReceiptReasons::deniesReading(error.code)) return CleanupPlanError::unreadable(path);
    switch (error.code) {
        case ENOENT: return CleanupPlanError::missingIdentity(path);
        case ELOOP: return CleanupPlanError::symbolicLink(path);
        case ESTALE:
        case ENOTDIR: return CleanupPlanError::identityConflict(path);
        default: return std::nullopt;
    }
}

// The items of a plan in groups, each in plan order: those sharing the first folder (or entry)
// below the outermost allowed root that holds them. An item and anything inside it always
// share a group. Items outside every root, or a root itself, form a group of their own.
std::vector<std::vector<std::size_t>> removalGroups(const CleanupPlan& plan) {
    std::vector<std::vector<std::size_t>> groups;
    std::unordered_map<std::string_view, std::size_t> byKey;
    std::vector<std::size_t> apart;
    const AllowedRootIndex roots(plan.allowedRoots);
    for (std::size_t index = 0; index < plan.items.size(); ++index) {
        const std::string_view path = plan.items[index].path;
        std::optional<std::string_view> key;
        // The first root in the plan's order that holds the path below it: the roots are
        // sorted, so the outermost of nested roots comes first.
        const auto below = roots.firstWhere(
            path, [&](std::size_t root) { return path.size() > plan.allowedRoots[root].size() + 1; });
        if (below) {
            const std::string& root = plan.allowedRoots[*below];
            const std::size_t start = root == "/" ? 1 : root.size() + 1;
            key = path.substr(0, path.find('/', start));
        }
        if (!key) {
            apart.push_back(index);
            continue;
        }
        auto [found, added] = byKey.try_emplace(*key, groups.size());
        if (added) groups.emplace_back();
        groups[found->second].push_back(index);
    }
    if (!apart.empty()) groups.push_back(std::move(apart));
    return groups;
}

std::vector<scan::VolumeCapacitySample> sample(const scan::VolumeCapacitySampling* sampler,
                                               const std::vector<std::string>& folders) {
    if (sampler == nullptr) return {};
    auto samples = sampler->samples(folders);
    if (!samples) return {};
    return std::move(samples).value();
}

}  // namespace

platform::Status SafePermanentRemoval::removePermanently(const LocatedCleanupItem& item) const {
    auto report = platform::SafeFs::remove(item.parentFd, item.name, item.stamp, m_options);
    if (!report) return report.error();
    if (report->complete()) return {};
    // The cause names the first entry that stayed by its whole path and keeps its reason (not
    // the system call that met it), so that a receipt reads it in either language through the
    // one cause rule and names the entry a person can look for.
    std::string message;
    if (report->failures.empty()) {
        message = scan::EnglishCount::text(report->failureCount, "entry", "entries") + " inside could not be removed";
    } else {
        const platform::RemovalFailure& first = report->failures.front();
        const platform::Error& error = first.error;
        const std::string reason = !error.message.empty() ? error.message
                                   : error.code != 0      ? std::string(std::strerror(error.code))
                                                          : scan::ReceiptReasons::stored(scan::ReceiptReason::RemovalFailed);
        const std::string entry = first.relativePath.empty() ? std::string(item.path)
                                                             : std::string(item.path) + "/" + first.relativePath;
        // The entry itself alone: its reason (the receipt names the entry). Else the folder was
        // removed in part, and the cause says so and names the first entry that stayed.
        message = report->failureCount == 1 && first.relativePath.empty()
                      ? reason
                      : scan::SystemMessageText::entriesInsideCause(report->failureCount, entry, reason);
    }
    // Only a failure of the entry itself keeps its own code (a file swapped in for the emptied
    // folder is a changed item). A problem further down, whatever its code (a link met inside,
    // the nesting limit, a vanished child), leaves a folder removed in part, and must not be
    // told as a planned item that is missing, linked or changed.
    const bool entryOnly = report->failureCount == 1 && !report->failures.empty() &&
                           report->failures.front().relativePath.empty();
    const int code = entryOnly ? report->failures.front().error.code : ENOTEMPTY;
    return platform::Error{code, "remove", std::string(item.path), message};
}

platform::Status PlatformTrashDestination::moveToTrash(const LocatedCleanupItem& item) const {
    auto moved = m_trash.moveEntryToTrash(item.parentFd, item.name, item.stamp, item.path);
    if (!moved) return moved.error();
    return {};
}

namespace {

class SingleItemTrashRun final : public TrashDestination::Run {
public:
    explicit SingleItemTrashRun(const TrashDestination& destination) : m_destination(destination) {}
    platform::Status moveToTrash(const LocatedCleanupItem& item) override { return m_destination.moveToTrash(item); }

private:
    const TrashDestination& m_destination;
};

class PlatformTrashRun final : public TrashDestination::Run {
public:
    explicit PlatformTrashRun(std::unique_ptr<platform::TrashBatch> batch) : m_batch(std::move(batch)) {}
    platform::Status moveToTrash(const LocatedCleanupItem& item) override {
        auto moved = m_batch->moveEntryToTrash(item.parentFd, item.name, item.stamp, item.path);
        if (!moved) return moved.error();
        return {};
    }

private:
    std::unique_ptr<platform::TrashBatch> m_batch;
};

}  // namespace

std::unique_ptr<TrashDestination::Run> TrashDestination::beginRun() const {
    return std::make_unique<SingleItemTrashRun>(*this);
}

std::unique_ptr<TrashDestination::Run> PlatformTrashDestination::beginRun() const {
    return std::make_unique<PlatformTrashRun>(m_trash.beginBatch());
}

CleanupPlanExecutor::ItemOutcome CleanupPlanExecutor::removeItem(const PlannedCleanupItem& item,
                                                                 const CleanupPlan& plan, CleanupRootChecks& roots,
                                                                 const PermanentRemoval& permanent,
                                                                 TrashDestination::Run* trashRun) const {
    if (m_services.protection != nullptr &&
        m_services.protection->blocksRemoval(item.path, plan.scope, roots.rootIndex(),
                                             removedObjectOf(item.identity.kind))) {
        return {CleanupItemResult::Skipped, m_services.protection->skipReason(), std::nullopt};
    }
    // An item no longer there when its turn comes is skipped as missing, as every road tells an
    // item gone since it was chosen: nothing is left of it to remove.
    const auto refused = [&](const CleanupPlanError& error) -> ItemOutcome {
        if (scan::ScanItemInspector::isGone(item.path)) {
            return {CleanupItemResult::Skipped, scan::ReceiptReasons::stored(scan::ReceiptReason::Missing), std::nullopt};
        }
        return {CleanupItemResult::Failed, error.receiptReason(), std::nullopt};
    };
    auto located = locateAndCheck(item, plan, roots);
    if (!located) return refused(located.error());
    std::vector<CleanupItemReceipt> heldReceipts;
    if (!item.heldItems.empty()) {
        HeldCheck held = checkHeldItems(item, located->parentFd, located->entry.name, located->entry.stamp);
        if (held.holdsBack) {
            removeHeldAlone(item, plan, roots, permanent, trashRun, held);
            return {CleanupItemResult::Skipped, scan::ReceiptReasons::stored(scan::ReceiptReason::HoldsKeptItem),
                    std::nullopt, std::move(held.receipts)};
        }
        heldReceipts = std::move(held.receipts);
    }
    const LocatedCleanupItem target{located->parentFd, located->entry.name, located->entry.stamp, item.path};
    platform::Status done = platform::Error::make("move to Trash", "Moving to the Trash is not available.");
    if (plan.destination == CleanupDestination::Trash) {
        if (trashRun != nullptr) done = trashRun->moveToTrash(target);
    } else {
        done = permanent.removePermanently(target);
    }
    if (done) return {CleanupItemResult::Succeeded, std::nullopt, std::nullopt, std::move(heldReceipts)};
    // The item is told as missing, linked or changed only when it is no longer there as
    // planned: the same codes also come from a Trash folder that is missing, a link, or not a
    // folder, while the item itself stands untouched.
    if (planErrorFor(done.error(), item.path)) {
        if (auto again = locateAndCheckFully(item, plan, &roots.rootIndex()); !again) {
            ItemOutcome outcome = refused(again.error());
            outcome.held = std::move(heldReceipts);
            return outcome;
        }
    }
    return {CleanupItemResult::Failed, std::nullopt, done.error(), std::move(heldReceipts)};
}

void CleanupPlanExecutor::removeHeldAlone(const PlannedCleanupItem& item, const CleanupPlan& plan,
                                          CleanupRootChecks& roots, const PermanentRemoval& permanent,
                                          TrashDestination::Run* trashRun, HeldCheck& held) const {
    std::vector<std::string> kept;  // the held items that stay: changed, or not found as sealed
    for (const CleanupItemReceipt& receipt : held.receipts) {
        if (receipt.result == CleanupItemResult::Failed) kept.push_back(receipt.path);  // not one gone
    }
    // The held items that went alone (or tried to), by path, with their outcome.
    std::vector<std::pair<std::string, CleanupItemReceipt>> alone;
    for (std::size_t index = 0; index < item.heldItems.size(); ++index) {
        const HeldCleanupItem& one = item.heldItems[index];
        std::optional<platform::LocatedEntry>& found = held.unchanged[index];
        if (!found) continue;  // answered already
        if (std::any_of(kept.begin(), kept.end(), [&](const std::string& path) { return platform::isStrictlyWithin(path, one.path); })) {
            held.receipts.push_back(
                {one.path, CleanupItemResult::Skipped, scan::ReceiptReasons::stored(scan::ReceiptReason::HoldsKeptItem)});
            continue;
        }
        // Inside one that went alone before it (items come in path order): told as that one.
        const auto outer = std::find_if(alone.begin(), alone.end(), [&](const auto& went) {
            return platform::isStrictlyWithin(one.path, went.first);
        });
        if (outer != alone.end()) {
            CleanupItemReceipt receipt = outer->second;
            receipt.path = one.path;
            if (receipt.result == CleanupItemResult::Succeeded) {
                receipt.reason = scan::ReceiptReasons::stored(scan::ReceiptReason::RemovedWithFolder);
            }
            held.receipts.push_back(std::move(receipt));
            continue;
        }
        CleanupItemReceipt receipt{one.path, CleanupItemResult::Succeeded, std::nullopt};
        if (m_services.protection != nullptr &&
            m_services.protection->blocksRemoval(one.path, plan.scope, roots.rootIndex(),
                                                 removedObjectOf(one.identity.kind))) {
            receipt = {one.path, CleanupItemResult::Skipped, m_services.protection->skipReason()};
        } else {
            const LocatedCleanupItem target{found->parent.get(), found->name, found->stamp, one.path};
            platform::Status done = platform::Error::make("move to Trash", "Moving to the Trash is not available.");
            if (plan.destination == CleanupDestination::Trash) {
                if (trashRun != nullptr) done = trashRun->moveToTrash(target);
            } else {
                done = permanent.removePermanently(target);
            }
            if (!done) receipt = {one.path, CleanupItemResult::Failed, reasonFor(done.error())};
        }
        alone.emplace_back(one.path, receipt);
        held.receipts.push_back(std::move(receipt));
    }
}

CleanupPlanExecutor::HeldCheck CleanupPlanExecutor::checkHeldItems(const PlannedCleanupItem& item, int parentFd,
                                                                    std::string_view name,
                                                                    const platform::FileStamp& stamp) {
    HeldCheck out;
    out.unchanged.resize(item.heldItems.size());
    // The folder just checked, opened without following a link and held to the object checked:
    // every held item is found below this very folder.
    auto folder = platform::SafeFs::openDirectoryBeneath(parentFd, name);
    const auto folderStamp = folder ? platform::SafeFs::statHandle(folder->get()) : platform::Result<platform::FileStamp>(folder.error());
    if (!folderStamp || folderStamp->device != stamp.device || folderStamp->inode != stamp.inode) {
        out.holdsBack = true;
        return out;
    }
    for (std::size_t index = 0; index < item.heldItems.size(); ++index) {
        const HeldCleanupItem& held = item.heldItems[index];
        std::optional<CleanupPlanError> error;
        if (!platform::isStrictlyWithin(held.path, item.path)) {
            error = CleanupPlanError::identityConflict(held.path);
        } else {
            const std::string_view relative =
                std::string_view(held.path).substr(item.path == "/" ? 1 : item.path.size() + 1);
            auto found = platform::SafeFs::locate(folder->get(), relative);
            if (!found) {
                error = planErrorFor(found.error(), held.path).value_or(CleanupPlanError::identityConflict(held.path));
            } else if (found->stamp.kind == platform::FileKind::Symlink &&
                       held.identity.kind != scan::ScanItemKind::SymbolicLink) {
                error = CleanupPlanError::symbolicLink(held.path);
            } else if (!scan::isUnchangedSincePlan(held.identity, planIdentityOfEntry(found->parent.get(), found->name,
                                                                                       found->stamp, held.path))) {
                error = CleanupPlanError::identityConflict(held.path);
            } else {
                out.unchanged[index] = std::move(found).value();
            }
        }
        if (!error) continue;
        // Gone, it holds nothing: its folder goes all the same. Anything else stays, and so does
        // the folder that would take it.
        if (error->kind() == CleanupPlanError::Kind::MissingIdentity) {
            out.receipts.push_back(
                {held.path, CleanupItemResult::Skipped, scan::ReceiptReasons::stored(scan::ReceiptReason::Missing)});
            continue;
        }
        out.receipts.push_back({held.path, CleanupItemResult::Failed, error->receiptReason()});
        out.holdsBack = true;
    }
    return out;
}

platform::PlaceAnswers CleanupPlanExecutor::placeAnswers() const {
    return platform::PlaceAnswers(m_services.placeAnswerDeadline, m_services.stopRequested);
}

std::optional<CleanupPlanError> CleanupPlanExecutor::checkEveryItem(const CleanupPlan& plan, Parallel parallel,
                                                                    const platform::PlaceAnswers& answers,
                                                                    DiskAnswers& asked) const {
    auto refused = checkItems(plan, parallel, Failures::First, answers, asked);
    if (refused.empty()) return std::nullopt;
    return std::move(refused.front().error);
}

std::vector<CleanupPlanExecutor::RefusedItem> CleanupPlanExecutor::checkItems(const CleanupPlan& plan,
                                                                              Parallel parallel, Failures failures,
                                                                              const platform::PlaceAnswers& answers,
                                                                              DiskAnswers& asked) const {
    // Each run writes the answers of its own items only.
    asked.assign(plan.items.size(), platform::PlaceAnswer::Answered);
    // With Failures::First each run stops at its first failure, and the answer is the failure of
    // the lowest index, the one a single pass in plan order stops at.
    std::mutex lock;
    std::vector<RefusedItem> refused;
    auto checkRun = [&](std::size_t begin, std::size_t end) {
        CleanupRootChecks roots(m_policy, plan.allowedRoots, CleanupRootChecks::Handles::Hold);
        for (std::size_t index = begin; index < end; ++index) {
            if (failures == Failures::First) {
                const std::lock_guard guard(lock);
                if (!refused.empty() && refused.front().index < index) return;  // an earlier item already failed
            }
            // An item whose disk does not answer is not read: it stays, and is no refusal of the plan.
            if (const auto answer = answers.ask(plan.items[index].path); answer != platform::PlaceAnswer::Answered) {
                asked[index] = answer;
                continue;
            }
            if (auto checked = locateAndCheck(plan.items[index], plan, roots); !checked) {
                const std::lock_guard guard(lock);
                if (failures == Failures::Every) {
                    refused.push_back({index, checked.error()});
                    continue;
                }
                if (refused.empty()) {
                    refused.push_back({index, checked.error()});
                } else if (index < refused.front().index) {
                    refused.front() = {index, checked.error()};
                }
                return;
            }
        }
    };
    if (parallel == Parallel::Yes) {
        CleanupItemRuns::forEach(plan.items.size(), checkRun);
    } else {
        checkRun(0, plan.items.size());
    }
    std::sort(refused.begin(), refused.end(),
              [](const RefusedItem& a, const RefusedItem& b) { return a.index < b.index; });
    return refused;
}

std::vector<CleanupPlanExecutor::RefusedItem> CleanupPlanExecutor::refusedItems(const CleanupPlan& plan) const {
    DiskAnswers asked;
    return checkItems(plan, plan.items.size() >= CleanupItemRuns::minItems ? Parallel::Yes : Parallel::No,
                      Failures::Every, placeAnswers(), asked);
}

std::string CleanupPlanExecutor::stoppedReason() {
    return scan::AppLocalization::currentText("清理在此项之前已停止", "the removal stopped before this item");
}

CleanupPlanExecutor::CleanupPlanExecutor(CleanupPlanPolicy policy, CleanupPlanExecutorServices services)
    : m_policy(std::move(policy)), m_services(std::move(services)) {}

std::string CleanupPlanExecutor::reasonFor(const platform::Error& error) const {
    if (m_services.failureReason) return m_services.failureReason(error);
    // A disk with no Trash for this user is told as such, not as a fault of the item.
    if (auto reason = platformReason(error)) return *std::move(reason);
    // The one-line reason of any removal error: its text trimmed, or the "could not move" text
    // in the language in force when nothing is left of it.
    const std::string text = !error.message.empty() ? error.message
                             : error.code != 0      ? std::string(std::strerror(error.code))
                                                    : std::string();
    return userFacingReason(RemovalError{std::string(removal_domain::posix), error.code, text, std::nullopt});
}

platform::Result<platform::LocatedEntry, CleanupPlanError> CleanupPlanExecutor::locateAndCheck(
    const PlannedCleanupItem& item, const CleanupPlan& plan) const {
    return locateAndCheckFully(item, plan, nullptr);
}

platform::Result<platform::LocatedEntry, CleanupPlanError> CleanupPlanExecutor::locateAndCheckFully(
    const PlannedCleanupItem& item, const CleanupPlan& plan, const AllowedRootIndex* index) const {
    const auto finalLink = item.identity.kind == scan::ScanItemKind::SymbolicLink ? CleanupPlanPolicy::FinalLink::IsTheItem
                                                                                 : CleanupPlanPolicy::FinalLink::Followed;
    auto root = index != nullptr ? m_policy.validate(item.path, item.source, *index, finalLink)
                                 : m_policy.validate(item.path, item.source, plan.allowedRoots, finalLink);
    if (!root) return root.error();
    auto located = platform::SafeFs::locateUnder(root.value(), item.path);
    if (!located) {
        if (auto planError = planErrorFor(located.error(), item.path)) return *planError;
        if (located.error().code == EINVAL) return CleanupPlanError::outsideAllowedScope(item.path);
        return CleanupPlanError::missingIdentity(item.path);
    }
    // A link is removed only as the link the sealed plan names (planned as a link, same identity).
    if (located->stamp.kind == platform::FileKind::Symlink && item.identity.kind != scan::ScanItemKind::SymbolicLink) {
        return CleanupPlanError::symbolicLink(item.path);
    }
    if (!scan::isUnchangedSincePlan(item.identity,
                                    planIdentityOfEntry(located->parent.get(), located->name, located->stamp, item.path))) {
        return CleanupPlanError::identityConflict(item.path);
    }
    return std::move(located).value();
}

platform::Result<CheckedLocation, CleanupPlanError> CleanupPlanExecutor::locateAndCheck(
    const PlannedCleanupItem& item, const CleanupPlan& plan, CleanupRootChecks& roots) const {
    if (auto located = roots.locate(item.path, item.source)) {
        if (!scan::isUnchangedSincePlan(item.identity, planIdentityOfEntry(located->parentFd, located->entry.name,
                                                                           located->entry.stamp, item.path))) {
            return CleanupPlanError::identityConflict(item.path);
        }
        return std::move(located).value();
    }
    auto located = locateAndCheckFully(item, plan, &roots.rootIndex());
    if (!located) return located.error();
    const int parentFd = located->parent.get();
    return CheckedLocation{{}, std::move(located).value(), parentFd};
}

platform::Result<CleanupPlanApplication, CleanupPlanError> CleanupPlanExecutor::apply(
    const CleanupPlanID& planID, std::optional<std::string_view> approvalToken, const CleanupPlanStore& store,
    const CleanupApprovalBroker* approvalBroker, PlanTime now) const {
    // The stored record's seal is checked once, here; the claim and the completion below take
    // the record as read while the stored bytes stay the same.
    auto stored = store.loadStored(planID);
    if (!stored) return stored.error();
    const CleanupPlanRecord& loaded = stored->record;
    if (loaded.state == CleanupPlanState::Applied && loaded.receipt) {
        return CleanupPlanApplication{loaded.receipt->replayed(), std::nullopt, {}};
    }
    if (!(now < loaded.plan.expiresAt)) return CleanupPlanError::expired();
    if (!loaded.plan.sealsHeldItems()) return CleanupPlanError::expired();
    if (!approvalToken || approvalBroker == nullptr) return CleanupPlanError::approvalRequired();
    if (auto approved = approvalBroker->consumeApproval(*approvalToken, loaded.plan, now); !approved) {
        return approved.error();
    }

    // Every item is looked at once before anything is removed; each is found again by its path
    // right before its own removal below. For a large plan the look runs while the claim waits
    // for the disk; its answer counts only once the claim has moved the plan to applying.
    const platform::PlaceAnswers answers = placeAnswers();
    DiskAnswers asked;
    std::future<std::optional<CleanupPlanError>> earlyCheck;
    if (loaded.plan.items.size() >= CleanupItemRuns::minItems) {
        try {
            earlyCheck = std::async(std::launch::async,
                                    [&] { return checkEveryItem(loaded.plan, Parallel::Yes, answers, asked); });
        } catch (const std::system_error&) {
            // No thread to spare: checked after the claim, below.
        }
    }
    auto claimedStored = store.claim(planID, now, stored.value());
    // Waited for whatever the claim gave, so no check outlives this call.
    std::optional<std::optional<CleanupPlanError>> checked;
    if (earlyCheck.valid()) checked.emplace(earlyCheck.get());
    if (!claimedStored) return claimedStored.error();
    const CleanupPlanRecord& claimed = claimedStored->record;
    if (claimed.state == CleanupPlanState::Applied && claimed.receipt) {
        return CleanupPlanApplication{claimed.receipt->replayed(), std::nullopt, {}};
    }
    // Only a claim that moved the plan to applying lets removal start; an applied record
    // without its receipt is never applied a second time.
    if (claimed.state != CleanupPlanState::Applying) return CleanupPlanError::storage(storemessage::notApplying);
    const CleanupPlan& plan = claimed.plan;

    auto stop = [&](const CleanupPlanError& error) -> platform::Result<CleanupPlanApplication, CleanupPlanError> {
        // The refusal returned is the cause told; a record the store cannot mark rejected stays
        // applying, which refuses this plan again and never applies it twice.
        (void)store.reject(planID, error.errorDescription());
        return error;
    };
    // The claim checked the seal of what it read (or found the bytes loaded above). It must
    // still be the plan the token approved, not another one sealed with its own digest and
    // filed under the same identifier meanwhile.
    if (!(plan == loaded.plan)) return stop(CleanupPlanError::tampered());
    if (!(now < plan.expiresAt)) return stop(CleanupPlanError::expired());
    // The early check looked at loaded.plan, which the plan claimed is (checked just above).
    if (auto failure = checked ? *checked : checkEveryItem(plan, Parallel::No, answers, asked)) return stop(*failure);
    // Free space is asked only where the disk answered: a share that stopped would hold the sample.
    std::vector<std::string> folders;
    folders.reserve(plan.items.size());
    for (std::size_t index = 0; index < plan.items.size(); ++index) {
        if (asked[index] == platform::PlaceAnswer::Answered) folders.push_back(platform::parentPath(plan.items[index].path));
    }
    const auto before = sample(m_services.capacitySampler, folders);

    static const SafePermanentRemoval safeRemoval;
    const PermanentRemoval& permanent = m_services.permanent != nullptr ? *m_services.permanent : safeRemoval;
    const std::unique_ptr<TrashDestination::Run> trashRun =
        plan.destination == CleanupDestination::Trash && m_services.trash != nullptr ? m_services.trash->beginRun() : nullptr;
    std::vector<ItemOutcome> outcomes(plan.items.size());
    // Each item is removed unless a stop was asked for first, and counted as done either way.
    std::atomic<std::size_t> done{0};
    // An item whose disk did not answer the check is not asked again (its wait was had); any
    // other is asked again right before its removal, as a share may have stopped since.
    const auto removeAt = [&](std::size_t index, CleanupRootChecks& roots, TrashDestination::Run* run) {
        platform::PlaceAnswer answer = asked[index];
        if (answer == platform::PlaceAnswer::Answered) answer = answers.ask(plan.items[index].path);
        if (answer == platform::PlaceAnswer::Stopped || (m_services.stopRequested && m_services.stopRequested())) {
            outcomes[index] = {CleanupItemResult::Skipped, stoppedReason(), std::nullopt};
        } else if (answer == platform::PlaceAnswer::NotAnswered) {
            asked[index] = answer;
            outcomes[index] = {CleanupItemResult::Skipped,
                               scan::ReceiptReasons::stored(scan::ReceiptReason::DiskNotAnswering), std::nullopt};
        } else {
            outcomes[index] = removeItem(plan.items[index], plan, roots, permanent, run);
        }
        if (m_services.itemDone) m_services.itemDone(++done, plan.items.size());
    };
    // Items go one after the other in plan order, each found again and checked right before its
    // own removal. A large permanent plan through the safe layer (stateless, and with a
    // protection check that is safe from any thread) is removed by a few threads at once, each
    // taking whole groups of items that share the first folder below their allowed root, in
    // plan order: no item of one group can hold or be held by an item of another, and a Trash
    // (whose names follow the order of arrival) or an injected removal always goes in order.
    std::vector<std::vector<std::size_t>> groups;
    if (plan.destination == CleanupDestination::Permanent && m_services.permanent == nullptr &&
        plan.items.size() >= CleanupItemRuns::minItems) {
        groups = removalGroups(plan);
    }
    if (groups.size() > 1) {
        std::atomic<std::size_t> nextGroup{0};
        CleanupItemRuns::forEach(plan.items.size(), [&](std::size_t, std::size_t) {
            CleanupRootChecks roots(m_policy, plan.allowedRoots);
            for (std::size_t group = nextGroup++; group < groups.size(); group = nextGroup++) {
                for (const std::size_t index : groups[group]) {
                    removeAt(index, roots, nullptr);
                }
            }
        });
    } else {
        CleanupRootChecks roots(m_policy, plan.allowedRoots);
        for (std::size_t index = 0; index < plan.items.size(); ++index) {
            removeAt(index, roots, trashRun.get());
        }
    }
    std::vector<CleanupPlanItemReceipt> receipts;
    receipts.reserve(plan.items.size());
    std::vector<CleanupItemReceipt> heldReceipts;
    for (ItemOutcome& outcome : outcomes) {
        heldReceipts.insert(heldReceipts.end(), std::make_move_iterator(outcome.held.begin()),
                            std::make_move_iterator(outcome.held.end()));
    }
    std::vector<std::size_t> removed;
    std::int64_t failedCount = 0;
    for (std::size_t index = 0; index < plan.items.size(); ++index) {
        const PlannedCleanupItem& item = plan.items[index];
        ItemOutcome& outcome = outcomes[index];
        if (outcome.result == CleanupItemResult::Succeeded) {
            receipts.push_back({item.id, CleanupItemResult::Succeeded, std::nullopt});
            removed.push_back(index);
            continue;
        }
        if (outcome.result == CleanupItemResult::Failed) ++failedCount;
        if (outcome.removalError) outcome.reason = reasonFor(*outcome.removalError);
        receipts.push_back({item.id, outcome.result, std::move(outcome.reason)});
    }

    folders.clear();
    for (std::size_t index = 0; index < plan.items.size(); ++index) {
        if (asked[index] == platform::PlaceAnswer::Answered) folders.push_back(platform::parentPath(plan.items[index].path));
    }
    const auto after = sample(m_services.capacitySampler, folders);
    // Every item gone from a plan sealed here: what went is what the factory summed over the same
    // items in the same order when it sealed the plan, and is not summed again.
    const auto successful = [&] {
        if (removed.size() == plan.items.size() && plan.isAsSealed()) return plan.requestedCapacity.reclaimable;
        std::vector<scan::ScanItem> items;
        items.reserve(removed.size());
        for (const std::size_t index : removed) items.push_back(plan.items[index].scanItem());
        return scan::AggregateReclaimable::fromSummary(scan::ScanItemAccounting::aggregate(items).reclaimable);
    }();
    const auto capacity = scan::CleanupCapacityReceipt::make(
        deletionMethod(plan.destination), plan.requestedCapacity.reclaimable, successful,
        static_cast<std::int64_t>(removed.size()), failedCount, before, after);

    CleanupPlanExecutionReceipt receipt;
    receipt.planID = plan.id;
    receipt.startedAt = now;
    receipt.finishedAt = m_services.clock ? m_services.clock() : PlanTime::now();
    receipt.destination = plan.destination;
    receipt.requestedEstimate = capacity.estimatedBefore();
    receipt.successfulEstimate = capacity.successfulEstimate().value_or(scan::AggregateReclaimable::unavailable());
    receipt.itemReceipts = std::move(receipts);
    receipt.volumeDeltas = capacity.volumeDeltas();
    receipt.isReplay = false;

    // Items already removed stay removed whatever happens to the record: the caller gets the
    // receipt that tells so, with the storing failure beside it.
    CleanupPlanApplication application{std::move(receipt), std::nullopt, std::move(heldReceipts)};
    if (auto completed = store.complete(planID, application.receipt, claimedStored.value()); !completed) {
        application.storeFailure = completed.error();
    }
    return application;
}

}  // namespace sorvi::cleanup
