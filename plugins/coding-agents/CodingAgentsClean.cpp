/*
 * Turns chosen coding agent entries into removal requests, runs them and reads the resulting
 * receipts. At the centre, runClean asks for a plan, sorts what the plan held back between the
 * deletion and the Trash, runs the deletion before the Trash and gathers receipts and an error in
 * a CleanRun. The helpers around it prepare its entries and items and turn its receipts into
 * removed paths, freed bytes and rows. They share no state; paths tie plans, items, entries and
 * receipts together.
 */
#include "plugins/coding-agents/CodingAgentsClean.h"

#include <algorithm>
#include <map>
#include <utility>

#include "core/cleanup/ReceiptRows.h"
#include "core/scan-model/CapacitySummary.h"

namespace sorvi::codingagentsfeature {

// Looks the value up in kRetentionChoices: 90 comes back as 90, while 45 or a negative number
// gives the default of 30.
std::int64_t acceptedRetention(std::int64_t stored) noexcept {
    return std::ranges::find(kRetentionChoices, stored) != std::end(kRetentionChoices) ? stored
                                                                                        : kDefaultRetentionDays;
}

ItemIndex itemIndex(const CodingAgentReport& report, std::int64_t retentionDays) {
    ItemIndex index;
    for (scan::ScanItem& item : report.scanItems(retentionDays)) {
        // The path is taken out first because the item is moved from in the next statement.
        // make_shared runs before try_emplace looks for the key, so a duplicate is moved from as
        // well and then dropped, and the first item stays.
        std::string path = item.path();
        index.try_emplace(std::move(path), std::make_shared<const scan::ScanItem>(std::move(item)));
    }
    return index;
}

// Paths and known items can differ in number: a path the index lacks is still requested, but
// brings no item and adds nothing to the estimate. With three paths of which two are indexed,
// paths has three elements, knownItems two, and estimatedBytes covers those two.
TrashRequest stepRequest(const std::vector<std::string>& paths, scan::DeletionRationale rationale,
                         const ItemIndex& items) {
    TrashRequest request;
    request.paths = paths;
    request.scope = cleanup::CleanupPlanScope::CodingAgents;
    request.source = scan::ScanItemSource::codingAgentCleanup();
    request.rationale = rationale;
    std::vector<scan::ScanItem> known;
    for (const std::string& path : paths) {
        const auto found = items.find(path);
        if (found == items.end()) continue;
        request.knownItems.push_back(found->second);
        known.push_back(*found->second);
    }
    request.estimatedBytes = scan::CapacitySummary::aggregate(known).reclaimable;
    return request;
}

HeldBackByRoad heldBackByRoad(const std::vector<CodingAgentEntry>& entries,
                              const std::vector<CleanupItemReceipt>& skipped) {
    std::map<std::string, bool> deleted;
    for (const CodingAgentEntry& entry : entries) {
        const bool suggested = entry.handling().kind() == CodingAgentEntry::Handling::Case::Suggested;
        for (const CodingAgentEntry::Member& member : entry.members()) deleted.try_emplace(member.path(), suggested);
    }
    HeldBackByRoad roads;
    for (const CleanupItemReceipt& item : skipped) {
        const auto found = deleted.find(item.path);
        (found != deleted.end() && found->second ? roads.deletion : roads.trash).push_back(item);
    }
    return roads;
}

CleanupExecutionReceipt heldBackReceipt(const std::vector<CleanupItemReceipt>& heldBack, CleanupDestination destination) {
    CleanupExecutionReceipt own;
    own.requestedCount = static_cast<std::int64_t>(heldBack.size());
    own.skippedCount = own.requestedCount;
    own.itemReceipts = heldBack;
    own.destination = destination;
    return own;
}

std::vector<CleanupItemReceipt> untakenMembers(const std::vector<CodingAgentEntry::Member>& chosen,
                                              const CleanPlan& plan) {
    std::set<std::string> decided(plan.regenerable.begin(), plan.regenerable.end());
    decided.insert(plan.toTrash.begin(), plan.toTrash.end());
    for (const CleanupItemReceipt& item : plan.skipped) decided.insert(item.path);
    std::vector<CleanupItemReceipt> untaken;
    for (const CodingAgentEntry::Member& member : chosen) {
        // The insert fails both for a path the plan decided and for one already met in this loop,
        // so a member listed twice gets one receipt.
        if (!decided.insert(member.path()).second) continue;
        untaken.push_back({member.path(), cleanup::CleanupItemResult::Skipped,
                           std::string(member.modified() ? kChangedSinceScan : kUndated)});
    }
    return untaken;
}

std::set<std::string> removedPaths(const std::vector<CleanupExecutionReceipt>& receipts) {
    std::set<std::string> removed;
    for (const CleanupExecutionReceipt& receipt : receipts) {
        const std::set<std::string> succeeded = cleanup::ReceiptRows::succeededPaths(receipt);
        removed.insert(succeeded.begin(), succeeded.end());
    }
    return removed;
}

std::int64_t freedBytes(const std::vector<CodingAgentEntry>& entries, const std::set<std::string>& removed) {
    std::set<std::string> counted;
    std::int64_t bytes = 0;
    for (const CodingAgentEntry& entry : entries) {
        for (const CodingAgentEntry::Member& member : entry.members()) {
            // The size comes from the first entry that lists the path: a 100-byte file held by two
            // entries adds 100, not 200.
            if (removed.contains(member.path()) && counted.insert(member.path()).second) bytes += member.bytes();
        }
    }
    return bytes;
}

OfferedEntries offeredEntries(const std::vector<CodingAgentEntry>& entries, CleanupDestination method) {
    OfferedEntries offered;
    for (const CodingAgentEntry& entry : entries) {
        std::vector<CodingAgentEntry::Member> members;
        for (const CodingAgentEntry::Member& member : entry.members()) {
            if (const auto& refusal = entry.refusalOf(member, method)) {
                offered.locked.push_back({member.path(), cleanup::CleanupItemResult::Skipped, refusal->reason});
            } else {
                members.push_back(member);
            }
        }
        // Equal sizes mean nothing was refused, and the entry goes on unchanged. That also holds
        // for an entry that had no members to begin with; only one that lost all of its members is
        // dropped.
        if (members.size() == entry.members().size()) {
            offered.entries.push_back(entry);
        } else if (!members.empty()) {
            offered.entries.push_back(entry.replacingMembers(std::move(members)));
        }
    }
    return offered;
}

// The order of the steps matters: the plan's skipped list is completed before it is sorted by
// road, and the Trash step starts only if the deletion did not fail. Either step can be absent,
// and a plan with nothing in it gives a run without receipts or error.
CleanRun runClean(const std::vector<CodingAgentEntry>& entries, std::int64_t retentionDays, Date now,
                  const ItemIndex& items, CleanupDestination destination, const CleanServices& services,
                  bool accountForEveryMember) {
    CleanPlan plan = services.plan(entries, retentionDays, now, services.stop);
    if (accountForEveryMember) {
        for (const CodingAgentEntry& entry : entries) {
            // untakenMembers reads plan.skipped afresh for each entry, so a member added for one
            // entry is already decided for the next one that lists it. It returns its own vector,
            // which is why appending to plan.skipped inside the loop is allowed.
            for (CleanupItemReceipt& untaken : untakenMembers(entry.members(), plan)) {
                plan.skipped.push_back(std::move(untaken));
            }
        }
    }
    const HeldBackByRoad heldBack = heldBackByRoad(entries, plan.skipped);
    CleanRun run;
    if (!plan.regenerable.empty()) {
        TrashRequest request = stepRequest(plan.regenerable, scan::DeletionRationale::RegenerableData, items);
        request.heldBack = heldBack.deletion;
        request.stopRequested = services.stop;
        PluginResult<CleanupExecutionReceipt> deleted = services.remove(request, destination);
        if (!deleted.ok()) {
            run.error = deleted.error();
            return run;
        }
        run.receipts.push_back(std::move(deleted.value()));
    } else if (!heldBack.deletion.empty()) {
        run.receipts.push_back(heldBackReceipt(heldBack.deletion, destination));
    }
    if (plan.toTrash.empty()) {
        if (!heldBack.trash.empty()) run.receipts.push_back(heldBackReceipt(heldBack.trash, CleanupDestination::Trash));
        return run;
    }
    TrashRequest request = stepRequest(plan.toTrash, scan::DeletionRationale::UserSelected, items);
    request.heldBack = heldBack.trash;
    request.stopRequested = services.stop;
    PluginResult<CleanupExecutionReceipt> moved = services.moveToTrash(request);
    if (!moved.ok()) {
        // The deletion step's receipt stays: what it removed is gone. What the Trash's road held
        // back is still told.
        run.error = moved.error();
        if (!heldBack.trash.empty()) run.receipts.push_back(heldBackReceipt(heldBack.trash, CleanupDestination::Trash));
        return run;
    }
    // Read before the receipt is moved into the run on the next line.
    const std::set<std::string> trashed = removedPaths({moved.value()});
    run.receipts.push_back(std::move(moved.value()));
    if (services.forget) {
        for (const auto& [worktree, repository] : plan.worktreeRepositories) {
            // Only a worktree the Trash receipt reports as removed is forgotten; one that was
            // skipped or failed is left alone.
            if (trashed.contains(worktree)) services.forget(worktree, repository);
        }
    }
    return run;
}

std::optional<CodingAgentEntry> sessionTrashEntry(const CodingAgentEntry& entry, const std::set<std::string>& chosen) {
    std::vector<CodingAgentEntry::Member> members;
    for (const CodingAgentEntry::Member& member : entry.members()) {
        if (chosen.contains(member.path())) members.push_back(member);
    }
    if (members.empty()) return std::nullopt;
    return CodingAgentEntry(entry.id(), entry.agentID(), entry.kind(), entry.title(), entry.detail(), std::move(members),
                            entry.revealPath(), CodingAgentEntry::Handling::review(), entry.repositoryPath(),
                            entry.requiresAgentStopped());
}

// Goes through the entry's members rather than the chosen paths, so a path the entry does not hold
// gets no receipt.
std::vector<CleanupItemReceipt> keptRefusal(const CodingAgentEntry& entry, const std::set<std::string>& chosen) {
    std::vector<CleanupItemReceipt> refused;
    for (const CodingAgentEntry::Member& member : entry.members()) {
        if (chosen.contains(member.path())) {
            refused.push_back({member.path(), cleanup::CleanupItemResult::Skipped, entry.handling().reason().en});
        }
    }
    return refused;
}

cleanup::ShownReceipt countedByRow(const CleanupExecutionReceipt& receipt, const std::vector<CodingAgentEntry>& entries) {
    // The map is shared because the lookup below is copied with the options: every copy reads the
    // same map and keeps it alive. emplace keeps the first entry for a path that several list.
    auto rowOf = std::make_shared<std::map<std::string, std::string>>();
    for (const CodingAgentEntry& entry : entries) {
        for (const CodingAgentEntry::Member& member : entry.members()) rowOf->emplace(member.path(), entry.id());
    }
    cleanup::ShownReceipt::Options options;
    options.counting = cleanup::ShownReceipt::Counting::ByRow;
    options.rowOf = [rowOf](const std::string& path) -> std::optional<std::string> {
        const auto found = rowOf->find(path);
        if (found == rowOf->end()) return std::nullopt;
        return found->second;
    };
    return cleanup::ShownReceipt::of(receipt, options);
}

std::optional<CleanResult> cleanResult(const std::vector<CodingAgentEntry>& entries,
                                       const std::vector<CleanupExecutionReceipt>& receipts) {
    CleanResult result;
    result.removed = removedPaths(receipts);
    for (const CleanupExecutionReceipt& receipt : receipts) {
        const std::set<std::string> gone = cleanup::ReceiptRows::gonePaths(receipt);
        result.gone.insert(gone.begin(), gone.end());
    }
    // Tested on gone, not on removed: a clean that only found paths already missing still gives a
    // result, with an empty removed set and 0 bytes freed, so that those paths can leave the
    // report.
    if (result.gone.empty()) return std::nullopt;
    result.freedBytes = freedBytes(entries, result.removed);
    return result;
}

}  // namespace sorvi::codingagentsfeature
