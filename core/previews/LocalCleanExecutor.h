#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/cleanup/CleanupPlan.h"
#include "core/cleanup/CleanupReceipt.h"
#include "core/previews/CleanPreviewReport.h"
#include "core/scan-model/AggregateReclaimable.h"
#include "core/scan-model/ReceiptReason.h"
#include "platform/HomeLayout.h"
#include "platform/PlaceAnswers.h"

namespace sorvi::cleanup {
class CleanupApprovalBroker;
class CleanupProtectionList;
class CleanupPlanExecutor;
class CleanupPlanStore;
}  // namespace sorvi::cleanup

namespace sorvi::previews {

// The outcome of one Smart Clean removal: counts over plan items, the bytes measured before
// removal of what went, the sum of the plans' successful estimates, and one receipt per
// processed row, in the order of the selection. A row removed in part succeeded: its receipt
// says how many of its entries went and their size (`removedPart`), and is followed by one
// receipt per entry of it that stayed, under the entry's own path, with its reason. A row that
// failed names its first failed entry in its reason, and is followed by the receipts of its
// other entries that stayed.
//
// The counts below are of one kind, the things a removal took or left: each entry a row's plan
// held (removed, failed or skipped), and each row refused whole before any plan (skipped, or
// failed when what is at its place could not be read). The receipt a person reads counts rows
// (executionReceipt).
struct LocalCleanResult {
    std::int64_t removedCount = 0;
    std::int64_t failedCount = 0;
    std::int64_t removedBytes = 0;
    scan::AggregateReclaimable successfulEstimate;
    std::vector<cleanup::CleanupItemReceipt> itemReceipts;
    // The rows processed: the receipts less those of entries that stayed.
    std::int64_t rowCount = 0;
    std::int64_t skippedCount = 0;
    // The row each receipt belongs to, by path: a row's own, and those of its entries that follow it.
    std::map<std::string, std::string> rowOfEntry;

    // The run as a cleanup receipt for the page, the capacity receipt and the history, counted by
    // the rows chosen, as the person chose them (cleanup::ShownReceipt::Counting::ByRow: a row
    // with an entry that failed failed, one with an entry that stayed was skipped, a row whose
    // files went with a folder above it succeeded); a receipt of no row (a row refused before the
    // run) is a row of its own. The counts add up (requested = succeeded + failed + skipped).
    [[nodiscard]] cleanup::CleanupExecutionReceipt executionReceipt(cleanup::CleanupDestination destination,
                                                                    scan::AggregateReclaimable estimatedBytesBefore) const;

    friend bool operator==(const LocalCleanResult&, const LocalCleanResult&) = default;
};

// Removes what the user chose from a Smart Clean preview, and only what the report itself
// calls removable: each chosen row must be cleanable or review, inside an allowed root, reached
// from that root through no symbolic link, not protected, and present. What may go below a row
// is worked out afresh (excluded and protected paths, and the folders on the way to them, stay;
// links are never followed) and removed through one sealed plan per row: prepared, stored,
// approved and applied through the plan executor, which checks every item's identity again
// right before removing it fd-relative. A row reached through a link in a folder on the way is
// refused as a link, unless its folder, behind the link, lay inside another chosen row that was
// cleaned and lies there no more: then it was not taken on its own, and its receipt says that its
// files went with that row (ReceiptReason::WentWithFolderAbove, the row's path behind ": ";
// neither kept nor failed). Which folder lay behind the link, and where, is told by identity
// (device and inode, read before any row is cleaned, the folders holding it climbed from its
// handle), never from the link's text: a link that leads nowhere, or through another link out of
// the row, keeps its row. A row with nothing left below it that the preview counted is already gone; a row
// whose folder is there but cannot be listed could not be read (ReceiptReason::Unreadable, a
// failure, with the system's cause). A row that fails names, in its reason, the entry that
// failed by its path (scan::SystemMessageText::entryCause). Each row's disk is asked first,
// bounded (Environment::placeAnswerDeadline): a row on a disk that does not answer in time (a
// share that stopped answering) is not read at all and stays, skipped with
// ReceiptReason::DiskNotAnswering, and the next row goes on.
// A failure in one row does not stop the next; within a
// row, a target that changed after it was read is refused alone and the others go: the row is
// then removed in part, and the target that stayed is named with the executor's reason. A row
// of which nothing went fails with the reason of its first failed target.
//
// The Trash rows (the home ".Trash" and, when given, the freedesktop trash) are emptied: their
// contents are deleted for good whatever the chosen method, as moving the Trash into itself
// would free nothing; with the Trash method their receipt says so. On the freedesktop trash an
// item and its ".trashinfo" record go together: a record is removed only once its item is gone
// (or when it has none), and kept whenever its item stays. Trash rows are emptied before any
// other row is moved, so nothing this run puts into the Trash is deleted by it.
//
// Synchronous; blocks the caller; keeps no state between calls.
struct LocalCleanExecutor {
    LocalCleanExecutor() = delete;

    static constexpr std::string_view kPlanCaller = "sorvi-app-ui";
    static constexpr double kPlanLifetimeSeconds = 900;
    static constexpr double kApprovalValiditySeconds = 300;

    static constexpr std::string_view kNotEligible = scan::ReceiptReasons::english(scan::ReceiptReason::NotEligible);
    static constexpr std::string_view kOutsideScope = scan::ReceiptReasons::english(scan::ReceiptReason::OutsideAllowedScope);
    static constexpr std::string_view kProtectionUnreadable = scan::ReceiptReasons::english(scan::ReceiptReason::ProtectionListUnreadable);
    static constexpr std::string_view kProtected = scan::ReceiptReasons::english(scan::ReceiptReason::ProtectedByWhitelist);
    static constexpr std::string_view kMissing = scan::ReceiptReasons::english(scan::ReceiptReason::Missing);
    static constexpr std::string_view kSymbolicLink = scan::ReceiptReasons::english(scan::ReceiptReason::SymbolicLink);
    static constexpr std::string_view kIdentityUnavailable =
        scan::ReceiptReasons::english(scan::ReceiptReason::IdentityUnavailable);
    static constexpr std::string_view kNoTargets = scan::ReceiptReasons::english(scan::ReceiptReason::NoCleanupTargets);
    static constexpr std::string_view kRemovalFailed = scan::ReceiptReasons::english(scan::ReceiptReason::RemovalFailed);
    static constexpr std::string_view kTrashEmptied = cleanup::kTrashEmptiedReason;
    static constexpr std::string_view kDiskNotAnswering = scan::ReceiptReasons::english(scan::ReceiptReason::DiskNotAnswering);

    // What the running system would otherwise supply; tests give folders of their own.
    struct Environment {
        // The current user's home, for the plan policy. Empty: $HOME.
        std::string home;
        // Where the temporary plan store is made when no store is given. Empty: $TMPDIR or /tmp.
        std::string temporaryFolder;
        // The freedesktop home trash; a row at this path is emptied by pairs.
        std::optional<std::string> freedesktopTrash;
        // Where the catalogue's locations lie: the layout the preview measured with. None: the
        // Linux layout of the policy home.
        std::optional<platform::HomeLayout> layout;
        // None: a broker over the process-wide approval registry.
        const cleanup::CleanupApprovalBroker* approvalBroker = nullptr;
        // None: the system clock.
        std::function<cleanup::PlanTime()> clock;
        // Told of each plan right before it is applied. None: nobody is told.
        std::function<void(const cleanup::CleanupPlan&)> beforeApply;
        // How long each row's disk may take to answer a look before the row stays, skipped "the
        // disk did not answer" (platform::PlaceAnswers), and what ends such a wait at once (the
        // rows not begun then stay, "stopped"). None: never stopped.
        std::chrono::milliseconds placeAnswerDeadline = platform::kPlaceAnswerDeadline;
        std::function<bool()> stopRequested;
    };

    // `allowedRoots`: folders inside which removal is allowed; the first is also the home the
    // protection list is read for. `selectedPaths`: row paths; none means every cleanable and
    // review row. `planStore`: none means a new temporary store. Never fails.
    [[nodiscard]] static LocalCleanResult clean(const CleanPreviewReport& report,
                                                const std::vector<std::string>& allowedRoots,
                                                cleanup::CleanupDestination destination,
                                                const std::optional<std::set<std::string>>& selectedPaths,
                                                const std::optional<cleanup::CleanupPlanStore>& planStore,
                                                const cleanup::CleanupPlanExecutor& planExecutor,
                                                const Environment& environment);
    // The same with the running system's home, temporary folder and approval broker.
    [[nodiscard]] static LocalCleanResult clean(const CleanPreviewReport& report,
                                                const std::vector<std::string>& allowedRoots,
                                                cleanup::CleanupDestination destination,
                                                const std::optional<std::set<std::string>>& selectedPaths,
                                                const std::optional<cleanup::CleanupPlanStore>& planStore,
                                                const cleanup::CleanupPlanExecutor& planExecutor);

    // The files and folders that may be removed under a row's location (never the location
    // itself when it is a folder). Exposed for tests.
    [[nodiscard]] static std::vector<std::string> cleanupTargets(const std::string& location,
                                                                 const std::vector<std::string>& excludedPaths,
                                                                 const cleanup::CleanupProtectionList& protection);
    // The same with a readable list of these patterns for this home.
    [[nodiscard]] static std::vector<std::string> cleanupTargets(const std::string& location,
                                                                 const std::vector<std::string>& excludedPaths,
                                                                 const std::vector<std::string>& protectionPatterns,
                                                                 const std::string& protectionHome);

    // Allocated bytes of a target: a folder's files at any depth, hidden ones included (links
    // never followed); a file's own. 0 when nothing can be read.
    [[nodiscard]] static std::int64_t measuredSize(const std::string& target);
};

}  // namespace sorvi::previews
