#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/CleanupPlan.h"
#include "core/cleanup/CleanupPlanError.h"
#include "core/cleanup/CleanupPlanPolicy.h"
#include "platform/PlaceAnswers.h"
#include "platform/Result.h"
#include "platform/SafeFs.h"

namespace sorvi::platform {
class Trash;
}

namespace sorvi::scan {
class VolumeCapacitySampling;
}

namespace sorvi::cleanup {

class AllowedRootIndex;
class CleanupApprovalBroker;
class CleanupPlanStore;
class CleanupProtectionCheck;
class CleanupRootChecks;
struct CheckedLocation;

// One planned item, found again and checked right before its removal: its parent folder held
// open, its name there, the stamp it was verified with, and its standardized path.
struct LocatedCleanupItem {
    int parentFd = -1;
    std::string_view name;
    const platform::FileStamp& stamp;
    std::string_view path;
};

// Where the executor sends items of a Trash plan. An implementation moves the entry relative
// to `parentFd` (SafeFs::move) or, when it must work by path, first checks that the path still
// holds the object of `stamp` (device and inode), and never follows a link. A failure's
// Error::message, when set, is the one-line reason shown in the receipt. Thread-safe.
class TrashDestination {
public:
    // The moves of one application, in plan order, from the applying thread; may keep what it
    // opened for one item for the next ones. Each item goes exactly as moveToTrash sends it.
    class Run {
    public:
        virtual ~Run() = default;
        [[nodiscard]] virtual platform::Status moveToTrash(const LocatedCleanupItem& item) = 0;
    };

    virtual ~TrashDestination() = default;
    [[nodiscard]] virtual platform::Status moveToTrash(const LocatedCleanupItem& item) const = 0;
    // A run for one application; the default sends each item through moveToTrash.
    [[nodiscard]] virtual std::unique_ptr<Run> beginRun() const;
};

// How the executor removes items of a permanent plan. The default removes through the safe
// file-system layer (SafeFs::remove); tests may inject failures.
class PermanentRemoval {
public:
    virtual ~PermanentRemoval() = default;
    [[nodiscard]] virtual platform::Status removePermanently(const LocatedCleanupItem& item) const = 0;
};

// SafeFs::remove: a folder with everything in it, never following a link, never crossing a
// mount. A folder that could be emptied only in part fails with a message counting what was
// left.
class SafePermanentRemoval final : public PermanentRemoval {
public:
    explicit SafePermanentRemoval(platform::RemoveOptions options = {}) : m_options(options) {}
    [[nodiscard]] platform::Status removePermanently(const LocatedCleanupItem& item) const override;

private:
    platform::RemoveOptions m_options;
};

// The platform Trash (the freedesktop.org Trash on Linux), moving each checked entry relative
// to its parent handle. The Trash is not owned and must outlive this object.
class PlatformTrashDestination final : public TrashDestination {
public:
    explicit PlatformTrashDestination(platform::Trash& trash) : m_trash(trash) {}
    [[nodiscard]] platform::Status moveToTrash(const LocatedCleanupItem& item) const override;
    // Through one Trash batch (Trash::beginBatch): a trash's folders are opened once per run.
    [[nodiscard]] std::unique_ptr<Run> beginRun() const override;

private:
    platform::Trash& m_trash;
};

// The services an executor works with. Pointers are not owned and must outlive the executor.
struct CleanupPlanExecutorServices {
    // Free space before and after; none: no volume deltas.
    const scan::VolumeCapacitySampling* capacitySampler = nullptr;
    // Needed for Trash plans; without it every item of such a plan fails.
    const TrashDestination* trash = nullptr;
    // None: SafePermanentRemoval.
    const PermanentRemoval* permanent = nullptr;
    // The user's protection list; none: no item is tested against a list.
    const CleanupProtectionCheck* protection = nullptr;
    // The receipt reason of a removal error that is not a plan error. None: the error's
    // message (or the system's text for its errno) trimmed, or the "could not move" text.
    std::function<std::string(const platform::Error&)> failureReason;
    // The clock read for the receipt's finishedAt. None: the system clock.
    std::function<PlanTime()> clock;
    // Told after each item of a plan how many of its items are done (removed, skipped or
    // failed) of how many, on the removing thread (on several at once for a large permanent
    // plan, each count once). None: nobody is told.
    std::function<void(std::size_t done, std::size_t total)> itemDone;
    // Asked before each item; once it answers true, the items not begun are skipped ("stopped")
    // and the plan completes with what was done, receipt and all (an application that quits
    // stops a long removal this way, a cancelled task too). Also asked while an item waits for
    // its disk, which then stops waiting at once. Called from the removing threads and from the
    // helpers' waits. None: never stops.
    std::function<bool()> stopRequested;
    // How long each item waits for its disk to answer before it stays (platform::PlaceAnswers).
    std::chrono::milliseconds placeAnswerDeadline = platform::kPlaceAnswerDeadline;
};

// The outcome of one application: the receipt, and, when the receipt could not be stored
// after items were removed, that storing failure. The receipt is truthful either way.
struct CleanupPlanApplication {
    CleanupPlanExecutionReceipt receipt;
    std::optional<CleanupPlanError> storeFailure;
    // The chosen items inside planned folders (PlannedCleanupItem::heldItems) that their
    // folder's turn answered on their own: one gone is skipped as missing (its folder went all
    // the same); one no longer the object sealed in the plan fails with its reason, and its
    // folder is skipped as holding a kept item. The other held items of a folder held back are
    // answered too: one holding a changed one is skipped as holding a kept item, and any other
    // goes alone, found on the open folder as it was checked (not summed in the receipt's
    // estimates, which cover the plan's own items). The held items of a folder that went share
    // its outcome and are not listed. Empty for a replayed receipt.
    std::vector<CleanupItemReceipt> heldItemReceipts;
};

// The only component that removes what a cleanup plan lists. Holds no mutable state: one
// executor may run several applications, also at the same time; each blocks its caller.
class CleanupPlanExecutor {
public:
    CleanupPlanExecutor(CleanupPlanPolicy policy, CleanupPlanExecutorServices services);

    // Loads the stored plan, replays an applied one, checks expiry and the approval token,
    // claims the plan, re-checks digest, expiry and every item (policy, identity read through
    // open handles, no links) before touching anything, then removes item by item, each
    // found again and checked right before removal, fd-relative. A folder's held items are
    // checked at its own turn, right before it goes: each is found again below the open folder
    // without following a link, and one that is not the object sealed for it (changed, replaced,
    // become a link) holds the folder back (see CleanupPlanApplication::heldItemReceipts). A
    // plan stored by a version that sealed no held items (CleanupPlan::sealsHeldItems) is
    // refused as expired before anything is claimed. Failures before any removal
    // are errors (after the claim, the plan is stored as rejected); a single item's failure is
    // its receipt's (an item no longer there by its turn is skipped as "missing").
    [[nodiscard]] platform::Result<CleanupPlanApplication, CleanupPlanError> apply(
        const CleanupPlanID& planID, std::optional<std::string_view> approvalToken, const CleanupPlanStore& store,
        const CleanupApprovalBroker* approvalBroker, PlanTime now) const;

    // Finds one planned item under its allowed root through open handles and checks it against
    // the policy and its planned identity. Fails with the plan error that stops it.
    [[nodiscard]] platform::Result<platform::LocatedEntry, CleanupPlanError> locateAndCheck(
        const PlannedCleanupItem& item, const CleanupPlan& plan) const;

    // One item of a plan that the check before any removal refuses, and why.
    struct RefusedItem {
        std::size_t index = 0;  // in plan.items
        CleanupPlanError error;
    };
    // Every item of `plan` checked as apply checks them before removing anything, but through to
    // the end: each item that fails, in plan order. Empty when apply's check would pass now.
    // Touches nothing; for a caller whose plan apply refused, to learn which items to leave out.
    [[nodiscard]] std::vector<RefusedItem> refusedItems(const CleanupPlan& plan) const;

    // The reason of an item not begun because its removal stopped before it.
    [[nodiscard]] static std::string stoppedReason();

private:
    // locateAndCheck through handles on the plan's roots where it can (see CleanupRootChecks),
    // with the same answers; the entry's folder is the answer's parentFd.
    [[nodiscard]] platform::Result<CheckedLocation, CleanupPlanError> locateAndCheck(const PlannedCleanupItem& item,
                                                                                     const CleanupPlan& plan,
                                                                                     CleanupRootChecks& roots) const;
    // locateAndCheck with every check made in full, the item's root found through `index` (the
    // plan's roots) when one is given, else by a pass over the plan's roots.
    [[nodiscard]] platform::Result<platform::LocatedEntry, CleanupPlanError> locateAndCheckFully(
        const PlannedCleanupItem& item, const CleanupPlan& plan, const AllowedRootIndex* index) const;
    [[nodiscard]] std::string reasonFor(const platform::Error& error) const;
    // Every item of `plan` checked as locateAndCheck does, before any removal: nothing, or the
    // failure of the first item in plan order that fails. Parallel::Yes shares the items out
    // among a few threads (each with its own handles) with the same answer.
    enum class Parallel { No, Yes };
    // What became of one item when its turn to go came: skipped or failed with the reason told
    // in its receipt, or failed with a removal error whose reason reasonFor gives.
    struct ItemOutcome {
        CleanupItemResult result = CleanupItemResult::Succeeded;
        std::optional<std::string> reason;
        std::optional<platform::Error> removalError;
        // The item's held items answered on their own (CleanupPlanApplication::heldItemReceipts).
        std::vector<CleanupItemReceipt> held{};
    };
    // The held items of `item`, found below the folder `name` of `parentFd` stamped `stamp`:
    // the receipts of those answered on their own, whether one of them holds the folder back
    // (or the folder could not be opened as the object checked), and where each held item that
    // is still as sealed was found (by its index in item.heldItems).
    struct HeldCheck {
        std::vector<CleanupItemReceipt> receipts;
        bool holdsBack = false;
        std::vector<std::optional<platform::LocatedEntry>> unchanged;
    };
    // The held items of a folder held back, when its turn found them: each still as sealed that
    // holds no changed one goes alone (with what it holds, "removed with its enclosing folder"),
    // as the person chose it; one that holds a changed one stays as holding a kept item.
    void removeHeldAlone(const PlannedCleanupItem& item, const CleanupPlan& plan, CleanupRootChecks& roots,
                         const PermanentRemoval& permanent, TrashDestination::Run* trashRun, HeldCheck& held) const;
    [[nodiscard]] static HeldCheck checkHeldItems(const PlannedCleanupItem& item, int parentFd, std::string_view name,
                                                  const platform::FileStamp& stamp);
    // Finds `item` again, checks it and removes it (or moves it to the Trash through trashRun).
    [[nodiscard]] ItemOutcome removeItem(const PlannedCleanupItem& item, const CleanupPlan& plan,
                                         CleanupRootChecks& roots, const PermanentRemoval& permanent,
                                         TrashDestination::Run* trashRun) const;
    // What the look at each item's disk came to before its check (PlaceAnswer::Answered for an
    // item checked), by its index in plan.items: one whose disk did not answer, or that a stop
    // met, is not checked and is no failure of the check.
    using DiskAnswers = std::vector<platform::PlaceAnswer>;
    [[nodiscard]] std::optional<CleanupPlanError> checkEveryItem(const CleanupPlan& plan, Parallel parallel,
                                                                 const platform::PlaceAnswers& answers,
                                                                 DiskAnswers& asked) const;
    // The items checkEveryItem looks at that fail: the first one only, or every one.
    enum class Failures { First, Every };
    [[nodiscard]] std::vector<RefusedItem> checkItems(const CleanupPlan& plan, Parallel parallel, Failures failures,
                                                      const platform::PlaceAnswers& answers,
                                                      DiskAnswers& asked) const;
    [[nodiscard]] platform::PlaceAnswers placeAnswers() const;

    CleanupPlanPolicy m_policy;
    CleanupPlanExecutorServices m_services;
};

}  // namespace sorvi::cleanup
