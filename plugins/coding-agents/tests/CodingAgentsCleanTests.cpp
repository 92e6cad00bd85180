/*
 * Drives runClean and its helper functions against in-memory services, so nothing on disk is
 * touched. A test fills a Recorder's plan, hands its services to runClean and then compares two
 * sides: the calls and requests the services saw, and the receipts and error the run returned. The
 * plan is asked first, then the permanent or preferred deletion, then the Trash, then the
 * forgetting of worktrees. The remaining tests feed hand-made entries and receipts straight into
 * the functions that index items, sum freed bytes, count rows and explain members left out.
 */
#include "plugins/coding-agents/CodingAgentsClean.h"

#include <gtest/gtest.h>

#include "plugins/coding-agents/tests/CodingAgentsFixture.h"

namespace sorvi::codingagentsfeature {
namespace {

using namespace testing;
using cleanup::CleanupItemResult;

// Derives the counts from the items, so a hand-made receipt cannot disagree with its own list: one
// succeeded and one skipped item give requested 2, succeeded 1, skipped 1, failed 0.
CleanupExecutionReceipt receiptOf(std::vector<std::pair<std::string, CleanupItemResult>> items,
                                  CleanupDestination destination) {
    CleanupExecutionReceipt receipt;
    receipt.destination = destination;
    for (auto& [path, result] : items) {
        // The conditional picks a counter as an lvalue and the trailing ++ raises that one. A
        // result that is neither Succeeded nor Skipped lands in failedCount, so the three counters
        // add up to requestedCount.
        ++receipt.requestedCount;
        (result == CleanupItemResult::Succeeded ? receipt.succeededCount
         : result == CleanupItemResult::Skipped ? receipt.skippedCount
                                                : receipt.failedCount)++;
        // The reason stays empty here; a test that depends on reasons writes them into
        // itemReceipts afterwards.
        receipt.itemReceipts.push_back({path, result, std::nullopt});
    }
    return receipt;
}

// Every service records what it was asked; each answer removes every requested path.
struct Recorder {
    // Handed out whatever the arguments of the plan call are, so it must be filled before runClean
    // is called.
    CleanPlan plan;
    std::vector<std::string> calls;
    std::vector<TrashRequest> requests;
    // Filled by the deletion alone, since a Trash request brings no destination with it. Its
    // length is therefore the number of deletions, while requests mixes both kinds in call order.
    std::vector<CleanupDestination> destinations;
    std::vector<std::pair<std::string, std::string>> forgotten;
    // Both errors are looked at after the call has been recorded, so a step that fails still
    // appears in calls and requests.
    std::optional<PluginError> deletionFails;
    std::optional<PluginError> trashFails;
    bool hasGit = true;

    // The callbacks capture this and write into the recorder, so it has to stay alive and in place
    // for as long as the returned services are used.
    CleanServices services() {
        CleanServices services;
        services.plan = [this](const std::vector<CodingAgentEntry>&, std::int64_t, Date, const CleanStop&) {
            calls.emplace_back("plan");
            return plan;
        };
        services.remove = [this](const TrashRequest& request,
                                 CleanupDestination destination) -> PluginResult<CleanupExecutionReceipt> {
            calls.emplace_back("delete");
            requests.push_back(request);
            destinations.push_back(destination);
            if (deletionFails) return *deletionFails;
            return removingAll(request, destination);
        };
        services.moveToTrash = [this](const TrashRequest& request) -> PluginResult<CleanupExecutionReceipt> {
            calls.emplace_back("trash");
            requests.push_back(request);
            if (trashFails) return *trashFails;
            return removingAll(request, CleanupDestination::Trash);
        };
        // Without git the forget callback is left unset, which is how runClean learns that
        // worktrees cannot be forgotten.
        if (hasGit) {
            services.forget = [this](const std::string& worktree, const std::string& repository) {
                forgotten.emplace_back(worktree, repository);
            };
        }
        return services;
    }

    // As the host answers: every path went, and what the feature held back is told beside them.
    static CleanupExecutionReceipt removingAll(const TrashRequest& request, CleanupDestination destination) {
        // The held-back items come on top of the removed ones: two paths and one held-back item
        // start as requested 2, succeeded 2, and addingSkipped is then given the new total of 3.
        std::vector<std::pair<std::string, CleanupItemResult>> items;
        for (const auto& path : request.paths) items.emplace_back(path, CleanupItemResult::Succeeded);
        const CleanupExecutionReceipt receipt = receiptOf(items, destination);
        return receipt.addingSkipped(request.heldBack,
                                     receipt.requestedCount + static_cast<std::int64_t>(request.heldBack.size()));
    }
};

// A held-back item that the tests below use in two ways: as a path no entry holds, and as a chosen
// member the plan has already answered for.
const CleanupItemReceipt kRunning{"/h/.claude/projects/a.jsonl", CleanupItemResult::Skipped, "agent running"};

TEST(CodingAgentsRetention, OnlyTheThreeChoicesAreTaken) {
    // A value outside the choices becomes 30 and not the nearest choice: 365 does not turn into
    // 90, nor 0 into 7.
    for (const auto& [stored, taken] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {7, 7}, {30, 30}, {90, 90}, {45, 30}, {0, 30}, {-7, 30}, {365, 30}}) {
        EXPECT_EQ(acceptedRetention(stored), taken) << stored;
    }
}

TEST(CodingAgentsClean, StepRequestsCarryTheKnownItemsInPlanOrderAndLeaveUnknownPathsInThePaths) {
    // /h/a sits in both entries with different sizes, so three members give an index of two paths.
    // The index holds one item for each path.
    const auto agents = report({entry("cache", "claude", Kind::Cache, Handling::suggested(),
                                      {Member("/h/a", 100, std::nullopt), Member("/h/b", 50, std::nullopt)}),
                                entry("cache2", "claude", Kind::Cache, Handling::suggested(),
                                      {Member("/h/a", 999, std::nullopt)})});
    const ItemIndex items = itemIndex(agents, 30);
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items.at("/h/a")->path(), "/h/a");

    // The paths are asked for in another order than the entries list them, with an unknown one in
    // the middle, to show that the request follows the caller's order.
    const TrashRequest request = stepRequest({"/h/b", "/h/missing", "/h/a"}, scan::DeletionRationale::RegenerableData, items);
    EXPECT_EQ(request.paths, (std::vector<std::string>{"/h/b", "/h/missing", "/h/a"}));
    // The unknown path has no item, so the two lists do not line up by position: knownItems[1]
    // belongs to paths[2]. Code that pairs them has to match by path.
    ASSERT_EQ(request.knownItems.size(), 2U);
    EXPECT_EQ(request.knownItems[0]->path(), "/h/b");
    EXPECT_EQ(request.knownItems[1]->path(), "/h/a");
    EXPECT_EQ(request.scope, cleanup::CleanupPlanScope::CodingAgents);
    EXPECT_EQ(request.source, scan::ScanItemSource::codingAgentCleanup());
    EXPECT_EQ(request.rationale, scan::DeletionRationale::RegenerableData);
}

TEST(CodingAgentsClean, SuggestedPathsGoToTheDeletionWithTheMethodAndReviewPathsToTheTrashInThatOrder) {
    Recorder recorder;
    recorder.plan.regenerable = {"/h/cache"};
    recorder.plan.toTrash = {"/h/old", "/h/wt"};
    // /h/other-wt has a repository but is not among the paths to trash. It would be forgotten if
    // the run walked this map without asking what was really removed.
    recorder.plan.worktreeRepositories = {{"/h/wt", "/h/repo"}, {"/h/other-wt", "/h/repo"}};
    const CleanRun run = runClean({}, 30, scanDate(), {}, CleanupDestination::Permanent, recorder.services());

    // The order matters for failures: the deletion comes before the Trash, so its receipt already
    // exists when the Trash step goes wrong.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"plan", "delete", "trash"}));
    EXPECT_EQ(recorder.destinations, (std::vector<CleanupDestination>{CleanupDestination::Permanent}));
    // The rationale tells the two requests apart: regenerable data for what is suggested, the
    // user's own selection for what goes to the Trash.
    EXPECT_EQ(recorder.requests[0].rationale, scan::DeletionRationale::RegenerableData);
    EXPECT_EQ(recorder.requests[1].rationale, scan::DeletionRationale::UserSelected);
    EXPECT_EQ(recorder.requests[1].paths, recorder.plan.toTrash);
    ASSERT_EQ(run.receipts.size(), 2U);
    EXPECT_EQ(run.receipts[0].destination, CleanupDestination::Permanent);
    EXPECT_EQ(run.receipts[1].destination, CleanupDestination::Trash);
    EXPECT_FALSE(run.error);
    // Only the worktree that went to the Trash is forgotten.
    EXPECT_EQ(recorder.forgotten, (std::vector<std::pair<std::string, std::string>>{{"/h/wt", "/h/repo"}}));
}

TEST(CodingAgentsClean, WithoutGitOrWithTheWorktreeHeldBackNothingIsForgotten) {
    Recorder noGit;
    // The worktree is trashed and its repository is known, so the unset forget callback is the one
    // thing that keeps it from being forgotten. The run must still finish and return the Trash's
    // receipt.
    noGit.hasGit = false;
    noGit.plan.toTrash = {"/h/wt"};
    noGit.plan.worktreeRepositories = {{"/h/wt", "/h/repo"}};
    EXPECT_EQ(runClean({}, 30, scanDate(), {}, CleanupDestination::Permanent, noGit.services()).receipts.size(), 1U);

    Recorder dirty;
    dirty.plan.toTrash = {"/h/other"};
    dirty.plan.worktreeRepositories = {{"/h/other", "/h/repo"}};
    // The held-back worktree appears among the skipped items alone, neither in toTrash nor with a
    // repository, so the single forgotten pair has to be the one for /h/other.
    dirty.plan.skipped = {{"/h/wt", CleanupItemResult::Skipped, "uncommitted changes"}};
    (void)runClean({}, 30, scanDate(), {}, CleanupDestination::Permanent, dirty.services());
    EXPECT_EQ(dirty.forgotten.size(), 1U);
    EXPECT_EQ(dirty.forgotten[0].first, "/h/other");
}

// Caches deleted for good and a session history moved to the Trash, one transcript held open:
// the held transcript was chosen for the Trash, so the Trash's removal tells it (and records it
// in its history event), not the deletion's ("Requested 6 · Succeeded 5 · Skipped 1" above
// "Requested 2 · Succeeded 2").
TEST(CodingAgentsClean, EachHeldBackItemGoesWithTheRemovalOfTheRoadItWasChosenFor) {
    // One held-back item for each case: a member of a suggested entry, a member of a review entry,
    // and a path that no entry holds.
    const CleanupItemReceipt heldCache{"/h/cache/b", CleanupItemResult::Skipped, "agent running"};
    const CleanupItemReceipt heldTranscript{"/h/projects/t2.jsonl", CleanupItemResult::Skipped, "in use"};
    const CleanupItemReceipt heldUnknown{"/h/nowhere", CleanupItemResult::Skipped, "changed since scan"};
    // The handling of the entry that holds a path decides its road: suggested leads to the
    // deletion, review to the Trash.
    const std::vector<CodingAgentEntry> entries = {
        entry("cache", "claude", Kind::Cache, Handling::suggested(),
              {Member("/h/cache/a", 1, std::nullopt), Member(heldCache.path, 1, std::nullopt)}),
        entry("history", "claude", Kind::History, Handling::review(),
              {Member("/h/projects/t1.jsonl", 1, std::nullopt), Member(heldTranscript.path, 1, std::nullopt)})};

    Recorder both;
    both.plan.regenerable = {"/h/cache/a"};
    both.plan.toTrash = {"/h/projects/t1.jsonl"};
    // Listed with the transcript first, so the split cannot be a matter of position: the cache
    // item goes to the first request although it stands second here.
    both.plan.skipped = {heldTranscript, heldCache, heldUnknown};
    const CleanRun mixed = runClean(entries, 30, scanDate(), {}, CleanupDestination::Permanent, both.services());
    ASSERT_EQ(both.requests.size(), 2U);
    EXPECT_EQ(both.requests[0].heldBack, (std::vector<CleanupItemReceipt>{heldCache}));
    // A path without an entry has no handling to go by and joins the Trash's request. Within a
    // road the order of the plan is kept.
    EXPECT_EQ(both.requests[1].heldBack, (std::vector<CleanupItemReceipt>{heldTranscript, heldUnknown}));
    ASSERT_EQ(mixed.receipts.size(), 2U);
    EXPECT_EQ(mixed.receipts[0].destination, CleanupDestination::Permanent);
    // One removed cache file plus one held back make 2. The Trash's receipt below reaches 3 from
    // one moved transcript and two held-back items.
    EXPECT_EQ(mixed.receipts[0].requestedCount, 2);
    EXPECT_EQ(mixed.receipts[0].skippedCount, 1);
    EXPECT_EQ(mixed.receipts[1].destination, CleanupDestination::Trash);
    EXPECT_EQ(mixed.receipts[1].requestedCount, 3);
    EXPECT_EQ(mixed.receipts[1].succeededCount, 1);
    EXPECT_EQ(mixed.receipts[1].skippedCount, 2);
    // Shown in rows: the cache row kept a file, the history row kept one.
    EXPECT_EQ(countedByRow(mixed.receipts[0], entries).receipt().skippedCount, 1);
    // One of the row's transcripts went and the other stayed, so the history row counts as
    // skipped, although the receipt by files has succeededCount 1.
    EXPECT_EQ(countedByRow(mixed.receipts[1], entries).receipt().succeededCount, 0);

    // A road with nothing to remove tells what it held back in a receipt of its own, to its own
    // destination; the other road's removal carries none of it.
    Recorder trashOnly;
    // The only held-back item belongs to the deletion, which has no path to remove. That makes two
    // receipts from a single removal call.
    trashOnly.plan.toTrash = {"/h/projects/t1.jsonl"};
    trashOnly.plan.skipped = {heldCache};
    const CleanRun own = runClean(entries, 30, scanDate(), {}, CleanupDestination::Permanent, trashOnly.services());
    EXPECT_EQ(trashOnly.calls, (std::vector<std::string>{"plan", "trash"}));
    EXPECT_TRUE(trashOnly.requests[0].heldBack.empty());
    ASSERT_EQ(own.receipts.size(), 2U);
    // The deletion's receipt stands first even when no deletion ran, so the order of receipts does
    // not depend on which road had work.
    EXPECT_EQ(own.receipts[0].destination, CleanupDestination::Permanent);
    EXPECT_EQ(own.receipts[0].itemReceipts, (std::vector<CleanupItemReceipt>{heldCache}));
    EXPECT_EQ(own.receipts[0].requestedCount, 1);
    EXPECT_EQ(own.receipts[0].skippedCount, 1);
    EXPECT_EQ(own.receipts[1].requestedCount, 1);
    EXPECT_EQ(own.receipts[1].succeededCount, 1);

    // With every chosen path held back neither removal is called, yet a receipt is still returned
    // so the reason can be shown. No path succeeded, so cleanResult has nothing to give.
    Recorder allSkipped;
    allSkipped.plan.skipped = {heldTranscript};
    const CleanRun told = runClean(entries, 30, scanDate(), {}, CleanupDestination::Permanent, allSkipped.services());
    EXPECT_EQ(allSkipped.calls, (std::vector<std::string>{"plan"}));
    ASSERT_EQ(told.receipts.size(), 1U);
    EXPECT_EQ(told.receipts[0].destination, CleanupDestination::Trash);
    EXPECT_EQ(told.receipts[0].succeededCount, 0);
    EXPECT_FALSE(cleanResult(entries, told.receipts));

    // An empty plan gives an empty list of receipts, not one with zero counts.
    Recorder nothing;
    EXPECT_TRUE(runClean({}, 30, scanDate(), {}, CleanupDestination::Permanent, nothing.services()).receipts.empty());
}

TEST(CodingAgentsClean, AFailingTrashStepKeepsTheDeletionReceiptAndTheError) {
    Recorder recorder;
    recorder.plan.regenerable = {"/h/cache"};
    recorder.plan.toTrash = {"/h/wt"};
    recorder.plan.worktreeRepositories = {{"/h/wt", "/h/repo"}};
    // No entries are passed in, so this path belongs to no road by handling and falls to the
    // Trash, the step that fails.
    recorder.plan.skipped = {kRunning};
    recorder.trashFails = PluginError::failed("Trash unavailable");
    const CleanRun run = runClean({}, 30, scanDate(), {}, CleanupDestination::Permanent, recorder.services());
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->message, "Trash unavailable");
    // The first receipt is the finished deletion. The second is made for the held-back item alone
    // and does not list /h/wt, whose removal failed as a whole and is told by the error.
    ASSERT_EQ(run.receipts.size(), 2U);
    EXPECT_EQ(run.receipts[0].succeededCount, 1);
    EXPECT_EQ(run.receipts[0].skippedCount, 0);
    // The held-back item was chosen for the Trash, whose removal never ran.
    EXPECT_EQ(run.receipts[1].itemReceipts, (std::vector<CleanupItemReceipt>{kRunning}));
    EXPECT_EQ(run.receipts[1].destination, CleanupDestination::Trash);
    // The worktree is still in place after the failed move, so its repository must keep its record
    // of it.
    EXPECT_TRUE(recorder.forgotten.empty());

    // A deletion that fails ends the run before the Trash is asked: /h/old is never requested, and
    // with nothing removed or held back there is no receipt.
    Recorder deletionFails;
    deletionFails.plan.regenerable = {"/h/cache"};
    deletionFails.plan.toTrash = {"/h/old"};
    deletionFails.deletionFails = PluginError::failed("refused");
    const CleanRun stopped = runClean({}, 30, scanDate(), {}, CleanupDestination::Permanent, deletionFails.services());
    EXPECT_TRUE(stopped.error);
    EXPECT_TRUE(stopped.receipts.empty());
    EXPECT_EQ(deletionFails.calls, (std::vector<std::string>{"plan", "delete"}));
}

TEST(CodingAgentsClean, FreedBytesCountEachRemovedPathOnceAndOnlyRemovedOnes) {
    // /h/a is a member of both entries with 100 bytes each, so a sum over entries instead of paths
    // would count it twice.
    const std::vector<CodingAgentEntry> entries = {
        entry("cache", "claude", Kind::Cache, Handling::suggested(),
              {Member("/h/a", 100, std::nullopt), Member("/h/b", 50, std::nullopt)}),
        entry("logs", "claude", Kind::Log, Handling::review(),
              {Member("/h/a", 100, std::nullopt), Member("/h/c", 7, std::nullopt)})};
    const std::vector<CleanupExecutionReceipt> receipts = {
        receiptOf({{"/h/a", CleanupItemResult::Succeeded}, {"/h/b", CleanupItemResult::Skipped}},
                  CleanupDestination::Permanent),
        receiptOf({{"/h/c", CleanupItemResult::Succeeded}, {"/h/d", CleanupItemResult::Failed}},
                  CleanupDestination::Trash)};
    const auto result = cleanResult(entries, receipts);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->removed, (std::set<std::string>{"/h/a", "/h/c"}));
    // 100 for /h/a and 7 for /h/c. The 50 bytes of /h/b were skipped, and /h/d failed and belongs
    // to no entry.
    EXPECT_EQ(result->freedBytes, 107);
}

// The confirmation counts rows ("4 items"); the receipt under it said "Requested 7", its files
// and folders. Shown on the page it counts the same rows, and a row that kept a file is not
// counted as succeeded: "Requested 3 · Succeeded 3" stood above "Kept: f1.txt".
TEST(CodingAgentsClean, TheShownReceiptCountsTheRowsTheConfirmationCounted) {
    const std::vector<CodingAgentEntry> entries = {
        entry("cache", "claude", Kind::Cache, Handling::suggested(),
              {Member("/h/a", 1, std::nullopt), Member("/h/b", 1, std::nullopt), Member("/h/c", 1, std::nullopt)}),
        entry("logs", "claude", Kind::Log, Handling::suggested(), {Member("/h/d", 1, std::nullopt)}),
        entry("history", "claude", Kind::History, Handling::review(),
              {Member("/h/e", 1, std::nullopt), Member("/h/f", 1, std::nullopt)}),
        entry("sessions", "claude", Kind::History, Handling::review(),
              {Member("/h/g", 1, std::nullopt), Member("/h/h", 1, std::nullopt)})};
    const std::string missing = scan::ReceiptReasons::stored(scan::ReceiptReason::Missing);
    const std::string changed = scan::ReceiptReasons::stored(scan::ReceiptReason::ChangedSinceScan);
    CleanupExecutionReceipt receipt =
        receiptOf({{"/h/a", CleanupItemResult::Succeeded}, {"/h/b", CleanupItemResult::Succeeded},
                   {"/h/c", CleanupItemResult::Skipped}, {"/h/d", CleanupItemResult::Skipped},
                   {"/h/e", CleanupItemResult::Succeeded}, {"/h/f", CleanupItemResult::Failed},
                   {"/h/g", CleanupItemResult::Succeeded}, {"/h/h", CleanupItemResult::Skipped},
                   {"/h/x", CleanupItemResult::Succeeded}},
                  CleanupDestination::Trash);
    // Reasons go to skipped items only. /h/h was already missing while /h/c and /h/d had changed,
    // and that difference decides whether the row counts as succeeded or skipped.
    for (auto& item : receipt.itemReceipts) {
        if (item.result == CleanupItemResult::Skipped) item.reason = item.path == "/h/h" ? missing : changed;
    }
    const CleanupExecutionReceipt shown = countedByRow(receipt, entries).receipt();
    // cache kept a member: skipped; logs skipped; history failed; sessions went (what of it was
    // already gone did not stay), and the path no row holds went.
    EXPECT_EQ(shown.requestedCount, 5);
    EXPECT_EQ(shown.succeededCount, 2);
    EXPECT_EQ(shown.skippedCount, 2);
    EXPECT_EQ(shown.failedCount, 1);
    EXPECT_EQ(shown.itemReceipts, receipt.itemReceipts) << "the examples still name the files";
    // Rows count only when the receipt mentions one of their paths, so an empty receipt gives 0
    // and not the four rows of the entries.
    EXPECT_EQ(countedByRow(receiptOf({}, CleanupDestination::Trash), entries).receipt().requestedCount, 0);
}

TEST(CodingAgentsClean, ChosenMembersThePlanDoesNotTakeGetASkippedReceiptWithTheirReason) {
    CleanPlan plan;
    plan.toTrash = {"/h/old"};
    plan.skipped = {kRunning};
    // The first two are already answered for by the plan, one taken and one skipped with its own
    // reason, so they must not be told again. The undated member and the one dated at the scan
    // itself are the two left over.
    const std::vector<Member> chosen = {Member("/h/old", 1, daysBefore(40)), Member(kRunning.path, 1, daysBefore(40)),
                                        Member("/h/undated", 1, std::nullopt), Member("/h/new", 1, scanDate())};
    EXPECT_EQ(untakenMembers(chosen, plan),
              (std::vector<CleanupItemReceipt>{{"/h/undated", CleanupItemResult::Skipped, "undated"},
                                               {"/h/new", CleanupItemResult::Skipped, "changed since scan"}}));
}

}  // namespace
}  // namespace sorvi::codingagentsfeature
