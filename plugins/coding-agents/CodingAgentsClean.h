#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/cleanup/CleanupReceipt.h"
#include "core/cleanup/ShownReceipt.h"
#include "core/coding-agents/CodingAgentEntry.h"
#include "core/coding-agents/CodingAgentReport.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/ScanItem.h"
#include "plugin-kit/PluginResult.h"
#include "plugin-kit/TrashRequest.h"

// The Coding Agents clean without the model: what the settings may hold, which requests a
// checked plan turns into, how the steps' receipts are merged and what a finished clean freed.
namespace sorvi::codingagentsfeature {

using codingagents::CodingAgentEntry;
using codingagents::CodingAgentReport;
using codingagents::Date;
using cleanup::CleanupExecutionReceipt;
using cleanup::CleanupItemReceipt;
using pluginkit::PluginError;
using pluginkit::PluginResult;
using pluginkit::TrashRequest;
using scan::CleanupDestination;

// The retention periods the page offers, in days, in order.
inline constexpr std::int64_t kRetentionChoices[] = {7, 30, 90};
inline constexpr std::int64_t kDefaultRetentionDays = 30;

// The stored retention period when it is one of the choices, else the default. The stored
// value itself is left as it is.
[[nodiscard]] std::int64_t acceptedRetention(std::int64_t stored) noexcept;

// The scan items of a report by path; of two items with one path the first wins.
using ItemIndex = std::map<std::string, std::shared_ptr<const scan::ScanItem>>;
[[nodiscard]] ItemIndex itemIndex(const CodingAgentReport& report, std::int64_t retentionDays);

// The request of one step: the paths in plan order, the known items of those paths, their
// reclaimable estimate, scope coding agents.
[[nodiscard]] TrashRequest stepRequest(const std::vector<std::string>& paths, scan::DeletionRationale rationale,
                                       const ItemIndex& items);

// What the live checks decided (the checked plan's lists).
struct CleanPlan {
    std::vector<std::string> regenerable;
    std::vector<std::string> toTrash;
    std::map<std::string, std::string> worktreeRepositories;
    std::vector<CleanupItemReceipt> skipped;
};

// The items the plan held back, by the road they were chosen for: a member of an entry the page
// deletes with the Settings method (suggested) on the deletion's road, any other on the Trash's
// (the road of review entries, and the careful one for a path no entry holds). Of two entries
// holding one path the first decides.
struct HeldBackByRoad {
    std::vector<CleanupItemReceipt> deletion;
    std::vector<CleanupItemReceipt> trash;
};
[[nodiscard]] HeldBackByRoad heldBackByRoad(const std::vector<CodingAgentEntry>& entries,
                                            const std::vector<CleanupItemReceipt>& skipped);

// The receipt of a road that removed nothing: its held-back items alone, to `destination`.
[[nodiscard]] CleanupExecutionReceipt heldBackReceipt(const std::vector<CleanupItemReceipt>& heldBack,
                                                      CleanupDestination destination);

// A skipped receipt for each chosen member the plan neither removes nor skips, so that it does
// not vanish from what the clean reports: "undated" without a date, else "changed since scan".
inline constexpr const char* kUndated = scan::ReceiptReasons::english(scan::ReceiptReason::Undated).data();
inline constexpr const char* kChangedSinceScan = scan::ReceiptReasons::english(scan::ReceiptReason::ChangedSinceScan).data();
[[nodiscard]] std::vector<CleanupItemReceipt> untakenMembers(const std::vector<CodingAgentEntry::Member>& chosen,
                                                            const CleanPlan& plan);

// The paths any receipt reports as removed.
[[nodiscard]] std::set<std::string> removedPaths(const std::vector<CleanupExecutionReceipt>& receipts);

// The bytes the removed paths held, over the entries' members; a path listed by two entries
// counts once.
[[nodiscard]] std::int64_t freedBytes(const std::vector<CodingAgentEntry>& entries,
                                      const std::set<std::string>& removed);

// When a clean stops: its task was cancelled, or the application quits. Asked while a member
// waits for its disk too. Empty: never.
using CleanStop = std::function<bool()>;

// What a clean's task body needs from outside: the checked plan, the two removal services and
// the forgetting of a removed worktree (absent without git), and when the clean stops (given to
// the plan and to each removal: a member not yet begun then stays, "stopped").
struct CleanServices {
    std::function<CleanPlan(const std::vector<CodingAgentEntry>&, std::int64_t retentionDays, Date now,
                            const CleanStop& stop)>
        plan;
    std::function<PluginResult<CleanupExecutionReceipt>(const TrashRequest&, CleanupDestination)> remove;
    std::function<PluginResult<CleanupExecutionReceipt>(const TrashRequest&)> moveToTrash;
    std::function<void(const std::string& worktree, const std::string& repository)> forget;
    CleanStop stop;
};

// A clean's outcome: its receipts (deletion, then Trash) and the error that ended it. The
// receipts of steps that ran before the error are kept, so removed data is reported.
struct CleanRun {
    std::vector<CleanupExecutionReceipt> receipts;
    std::optional<PluginError> error;
};

// The chosen entries as a clean may take them with `method` the chosen cleanup method: each less
// the members its road refuses (CodingAgentEntry::refusalOf; the removal is never asked for
// them), an entry left with none dropped; and a skipped receipt with the refusal's reason for
// each member left out, for a clean that accounts for every member it was given.
struct OfferedEntries {
    std::vector<CodingAgentEntry> entries;
    std::vector<CleanupItemReceipt> locked;
};
[[nodiscard]] OfferedEntries offeredEntries(const std::vector<CodingAgentEntry>& entries, CleanupDestination method);

// The clean's task body. Entries handled as kept take no part. With `accountForEveryMember`,
// every member of the entries the plan does not take gets a skipped receipt (untakenMembers).
// Each held-back item goes with the removal of its own road (TrashRequest::heldBack), so it is
// told in that road's receipt, counts and history event; a road with nothing to remove tells its
// held-back items in a receipt of its own.
[[nodiscard]] CleanRun runClean(const std::vector<CodingAgentEntry>& entries, std::int64_t retentionDays, Date now,
                                const ItemIndex& items, CleanupDestination destination, const CleanServices& services,
                                bool accountForEveryMember = false);

// The entry a move of sessions to the Trash cleans: the history entry with only the chosen
// members, handled as review so that they go to the Trash whatever the Settings method. Nothing
// when no member is chosen.
[[nodiscard]] std::optional<CodingAgentEntry> sessionTrashEntry(const CodingAgentEntry& entry,
                                                                const std::set<std::string>& chosen);

// The skipped receipts of chosen sessions of an entry that is kept: nothing of it is removed.
[[nodiscard]] std::vector<CleanupItemReceipt> keptRefusal(const CodingAgentEntry& entry,
                                                          const std::set<std::string>& chosen);

// The figures of the last clean that removed anything.
struct CleanFigures {
    double lastCleanDate = 0;  // seconds since 1970
    std::int64_t lastCleanedBytes = 0;
    friend bool operator==(const CleanFigures&, const CleanFigures&) = default;
};

// What a finished clean leaves: the paths removed, with the bytes they freed, and the paths that
// leave the report (those removed and those the removal found already gone); nothing when no
// path left.
struct CleanResult {
    std::set<std::string> removed;
    std::set<std::string> gone;
    std::int64_t freedBytes = 0;
};
[[nodiscard]] std::optional<CleanResult> cleanResult(const std::vector<CodingAgentEntry>& entries,
                                                     const std::vector<CleanupExecutionReceipt>& receipts);

// The receipt as the page shows it: its four counts in rows of the page (the entries whose
// members it lists), as the confirmation counted them, not in files and folders. A row counts
// as failed when any of its members failed, else as skipped when any of its members stayed or
// none went, else as succeeded (cleanup::ShownReceipt::Counting::ByRow); a listed path no entry
// holds counts as a row of its own. The item receipts stay.
[[nodiscard]] cleanup::ShownReceipt countedByRow(const CleanupExecutionReceipt& receipt,
                                                 const std::vector<CodingAgentEntry>& entries);

}  // namespace sorvi::codingagentsfeature
