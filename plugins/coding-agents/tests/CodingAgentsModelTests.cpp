/*
 * Exercises CodingAgentsModel, its plugin and its session viewer through a fake plugin context,
 * from the scan to the clean and the stored figures. A test gives the fake engine an outcome,
 * waits for runScan, then starts a clean or a session move and compares the requests seen by the
 * fake cleanup with the model's report, receipts and settings. The model reports its results
 * through futures and Qt signals, so the waiting helper keeps the event loop turning. Paths under
 * /h are made up, and two tests depend on their absence from the disk.
 */
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/testing/WaitUntil.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/coding-agents/CodingAgentsModel.h"
#include "plugins/coding-agents/CodingAgentsPlugin.h"
#include "plugins/coding-agents/tests/CodingAgentsFixture.h"

namespace sorvi::codingagentsfeature {
namespace {

using namespace testing;
using cleanup::CleanupItemResult;
using pluginkit::EngineScanOutcome;
using pluginkit::FakePluginContext;

// Waits by running the Qt event loop, because a plain blocking wait on this thread would hold up
// the continuations the future may depend on.
template <typename T>
T settled(QFuture<T> future) {
    // EXPECT does not leave the function, so after 30 seconds the failure is noted and a future
    // with a value is still read below, where result() blocks until one arrives.
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000)) << "the future never finished";
    if constexpr (!std::is_void_v<T>) return future.result();
}

// Offers one entry for each handling, and the history holds an old, a new and an undated
// transcript. Tests rely on the order, with the cache at index 0 and the history at index 2, and
// on the sizes: 100 + 20 in the cache and 40 for the old transcript.
CodingAgentReport mixedReport() {
    return report({entry("claude-cache", "claude", Kind::Cache, Handling::suggested(),
                         {Member("/h/.claude/cache/a", 100, std::nullopt), Member("/h/.claude/cache/b", 20, std::nullopt)}),
                   entry("claude-logs", "claude", Kind::Log, Handling::review(), {Member("/h/.claude/logs", 7, std::nullopt)}),
                   entry("claude-history", "claude", Kind::History, Handling::review(),
                         {Member("/h/.claude/projects/old.jsonl", 40, daysBefore(40)),
                          Member("/h/.claude/projects/new.jsonl", 3, daysBefore(3)),
                          Member("/h/.claude/projects/undated.jsonl", 5, std::nullopt)}),
                   entry("claude-personal", "claude", Kind::Personal,
                         Handling::kept({"个人设置", "personal settings"}), {Member("/h/.claude/settings.json", 1, std::nullopt)})});
}

// The order of the members matters: the model is declared last and so destroyed first, while the
// context and the checks it uses still exist.
struct Scanned {
    FakePluginContext fake{CodingAgentsPlugin::metadata()};
    PlanningChecks planning;
    std::unique_ptr<CodingAgentsModel> model;

    Scanned() {
        model = std::make_unique<CodingAgentsModel>(fake.context(), planning.checks());
        // The outcome has to be in place before runScan, which takes its report from the fake
        // engine.
        fake.engine().setOutcome(outcomeWith(mixedReport()), engine::ScanKind::codingAgents());
        settled(model->runScan());
    }
};

TEST(CodingAgentsModel, AStoredRetentionOutsideTheChoicesReadsThirtyAndStaysStored) {
    FakePluginContext fake(CodingAgentsPlugin::metadata());
    EXPECT_EQ(CodingAgentsModel(fake.context(), {}).retentionDays(), 30);  // nothing stored
    // Written straight into the settings to get past the setter. The model then reads 30 but
    // leaves the 45 where it is, as the line after next checks.
    fake.settings().set(CodingAgentsModel::retentionDaysKey, std::int64_t{45});
    EXPECT_EQ(CodingAgentsModel(fake.context(), {}).retentionDays(), 30);
    EXPECT_EQ(fake.settings().get(CodingAgentsModel::retentionDaysKey), 45);

    // Choosing goes the other way: setRetentionDays writes to the settings and signals once, and a
    // model built afterwards starts from the stored 90.
    CodingAgentsModel chooser(fake.context(), {});
    QSignalSpy changed(&chooser, &CodingAgentsModel::retentionDaysChanged);
    chooser.setRetentionDays(90);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(fake.settings().get(CodingAgentsModel::retentionDaysKey), 90);
    EXPECT_EQ(CodingAgentsModel(fake.context(), {}).retentionDays(), 90);
    EXPECT_TRUE(fake.settings().undeclaredKeys().empty());
}

TEST(CodingAgentsModel, TheChatDatabaseIsOnlyTheEditorsStateDatabaseMember) {
    const Member state("/h/.config/Cursor/User/globalStorage/state.vscdb", 10, std::nullopt);
    const Member other("/h/.config/Cursor/User/globalStorage/other.db", 10, std::nullopt);
    // The wanted member stands second, so taking the first member would fail. The three checks
    // below change one condition each: the file, the agent and the kind of entry.
    EXPECT_EQ(CodingAgentsModel::chatDatabase(entry("db", "cursor", Kind::Database, Handling::review(), {other, state})),
              state.path());
    EXPECT_FALSE(CodingAgentsModel::chatDatabase(entry("db", "cursor", Kind::Database, Handling::review(), {other})));
    EXPECT_FALSE(CodingAgentsModel::chatDatabase(entry("db", "windsurf", Kind::Database, Handling::review(), {state})));
    EXPECT_FALSE(CodingAgentsModel::chatDatabase(entry("db", "cursor", Kind::Cache, Handling::review(), {state})));
}

TEST(CodingAgentsModel, OnlyAFinishedUncancelledCodingAgentsScanReplacesTheReport) {
    Scanned scanned;
    ASSERT_TRUE(scanned.model->hasReport());
    // A copy, since the report inside the model is what the later scans might replace.
    const CodingAgentReport first = *scanned.model->report();

    // Every outcome here that carries a report carries an empty one, so a wrong replacement would
    // show at once as a difference from the first report.
    EngineScanOutcome cancelled = outcomeWith(report({}));
    cancelled.cancelled = true;
    scanned.fake.engine().setOutcome(cancelled, engine::ScanKind::codingAgents());
    settled(scanned.model->runScan());
    EXPECT_EQ(*scanned.model->report(), first);

    // Not cancelled, but without a result: a finished scan that brings no report must not clear
    // the one on show.
    scanned.fake.engine().setOutcome(EngineScanOutcome{}, engine::ScanKind::codingAgents());
    settled(scanned.model->runScan());
    EXPECT_EQ(*scanned.model->report(), first);

    // With the tasks blocked, runScan still has to return a future that finishes, or settled would
    // run into its time limit.
    scanned.fake.tasks().setBlocked(true);
    scanned.fake.engine().setOutcome(outcomeWith(report({})), engine::ScanKind::codingAgents());
    settled(scanned.model->runScan());
    EXPECT_EQ(*scanned.model->report(), first);
}

TEST(CodingAgentsPlugin, ThePrimaryActionScansAndTheSchemaListsTheThreeSettings) {
    FakePluginContext fake(CodingAgentsPlugin::metadata());
    CodingAgentsPlugin plugin(fake.context(), {});
    // The title follows the model's state: Scan before the first report, Rescan once one has
    // arrived.
    EXPECT_EQ(plugin.primaryAction()->title.en, "Scan");
    EXPECT_EQ(plugin.primaryAction()->title.zh, "开始扫描");
    fake.engine().setOutcome(outcomeWith(mixedReport()), engine::ScanKind::codingAgents());
    settled(plugin.model().runScan());
    EXPECT_EQ(plugin.primaryAction()->title.en, "Rescan");
    EXPECT_EQ(plugin.primaryAction()->title.zh, "重新扫描");

    const auto& schema = CodingAgentsPlugin::metadata().settingsSchema;
    ASSERT_EQ(schema.size(), 3U);
    EXPECT_EQ(schema[0]->name(), "retentionDays");
    EXPECT_EQ(schema[1]->name(), "lastCleanDate");
    EXPECT_EQ(schema[2]->name(), "lastCleanedBytes");
    EXPECT_EQ(CodingAgentsPlugin::metadata().disclosure.changes,
              (std::set<pluginkit::PluginChange>{pluginkit::PluginChange::MovesToTrash,
                                                 pluginkit::PluginChange::DeletesPermanently}));
}

TEST(CodingAgentsModel, SuggestedEntriesAreDeletedWithTheSettingsMethodAndReviewEntriesTrashed) {
    Scanned scanned;
    scanned.fake.cleanup().setPreferred(CleanupDestination::Permanent);
    scanned.fake.cleanup().setFailures({{"/h/.claude/cache/b", "busy"}});
    QSignalSpy dateChanged(scanned.model.get(), &CodingAgentsModel::lastCleanDateChanged);
    // Starts at -1 so that a signal that never came differs from one that came with 0 bytes.
    std::int64_t bytesSeenWithTheDate = -1;
    // Reads the bytes inside the slot. Whoever listens for the date alone must already find the
    // new bytes, so the model has to set them before it emits this signal.
    QObject::connect(scanned.model.get(), &CodingAgentsModel::lastCleanDateChanged,
                     [&] { bytesSeenWithTheDate = scanned.model->lastCleanedBytes(); });

    // Three entries are chosen but only two yield requests. The personal entry is kept, so its
    // settings file must turn up in neither of them.
    settled(scanned.model->runClean({"claude-cache", "claude-history", "claude-personal"}));

    const auto deletions = scanned.fake.cleanup().deletions();
    ASSERT_EQ(deletions.size(), 1U);
    EXPECT_EQ(deletions[0].second, CleanupDestination::Permanent);
    // The path that is going to fail is requested all the same; the failure comes out of the
    // removal and not out of the plan.
    EXPECT_EQ(deletions[0].first.paths, (std::vector<std::string>{"/h/.claude/cache/a", "/h/.claude/cache/b"}));
    const auto trashed = scanned.fake.cleanup().trashRequests();
    ASSERT_EQ(trashed.size(), 1U);
    EXPECT_EQ(trashed[0].paths, (std::vector<std::string>{"/h/.claude/projects/old.jsonl"}));  // 30 days

    const auto& receipts = scanned.model->receipts();
    ASSERT_EQ(receipts.size(), 2U);
    EXPECT_EQ(receipts[0].destination, CleanupDestination::Permanent);
    EXPECT_EQ(receipts[1].destination, CleanupDestination::Trash);
    // The failed path stays listed and its bytes are not freed.
    EXPECT_EQ(scanned.model->lastCleanedBytes(), 140);
    EXPECT_EQ(scanned.fake.settings().get(CodingAgentsModel::lastCleanedBytesKey), 140);
    EXPECT_GT(scanned.fake.settings().get(CodingAgentsModel::lastCleanDateKey), 0.0);
    // Two removals ran, yet listeners hear of the new date once.
    EXPECT_EQ(dateChanged.count(), 1);
    EXPECT_EQ(bytesSeenWithTheDate, 140);
    const auto& left = scanned.model->report()->entries();
    EXPECT_EQ(left[0].members().size(), 1U);
    EXPECT_EQ(left[0].members()[0].path(), "/h/.claude/cache/b");
}

// The application quits while the clean runs: no event reaches the main thread any more and the
// model is taken down. Each removal of the clean records the figures of what the clean removed so
// far with its history event, so the next start shows both removals' bytes.
TEST(CodingAgentsModel, TheFiguresAreWrittenWithEachRemovalWhenTheApplicationQuitsDuringTheClean) {
    Scanned scanned;
    scanned.fake.cleanup().setPreferred(CleanupDestination::Permanent);
    scanned.fake.cleanup().setFailures({{"/h/.claude/cache/b", "busy"}});
    (void)scanned.model->runClean({"claude-cache", "claude-history"});
    // The stored figure reaches 140 only after both removals: the deletion accounts for 100 and
    // the Trash for the other 40. Waiting on the settings avoids the future, which is left
    // unfinished on purpose.
    EXPECT_TRUE(sorvi::testing::waitUntil(
        [&] { return scanned.fake.settings().get(CodingAgentsModel::lastCleanedBytesKey) == 140; }));
    scanned.model.reset();

    // A new model has no memory of the clean, so what it shows can only come from the settings.
    const CodingAgentsModel next(scanned.fake.context(), scanned.planning.checks());
    EXPECT_EQ(next.lastCleanedBytes(), 140);
    EXPECT_GT(next.lastCleanDate(), 0.0);
    // The first model is gone but its task may still be running on the fake's services, so the
    // test waits for it before they are destroyed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scanned.fake.tasks().status().current(); }, 30000));
}

// The cache was chosen for deletion and the logs for the Trash: each road's receipt tells what
// it held back, though neither removed anything.
TEST(CodingAgentsModel, WithTheAgentRunningEveryPathIsSkippedOnItsRoadsReceiptAndTheFiguresStay) {
    Scanned scanned;
    // Set after the scan, which is early enough because the plan reads the flag at the time of the
    // clean.
    scanned.planning.running = true;
    const CodingAgentReport before = *scanned.model->report();
    settled(scanned.model->runClean({"claude-cache", "claude-logs"}));
    ASSERT_EQ(scanned.model->receipts().size(), 2U);
    const auto& deleted = scanned.model->receipts()[0];
    const auto& trashed = scanned.model->receipts()[1];
    // No preference was set in this test, so the receipt is compared with whatever the fake
    // prefers by default.
    EXPECT_EQ(deleted.destination, scanned.fake.cleanup().preferredDestination());
    EXPECT_EQ(deleted.skippedCount, 2);
    EXPECT_EQ(trashed.destination, scan::CleanupDestination::Trash);
    EXPECT_EQ(trashed.itemReceipts.size(), 1U);
    EXPECT_EQ(trashed.itemReceipts.at(0).path, "/h/.claude/logs");
    for (const auto& receipt : scanned.model->receipts()) {
        EXPECT_EQ(receipt.succeededCount, 0);
        // Held-back paths count as requested too: 2 and 2 for the cache, 1 and 1 for the logs.
        EXPECT_EQ(receipt.requestedCount, receipt.skippedCount);
        for (const auto& item : receipt.itemReceipts) EXPECT_EQ(item.reason, "agent running");
    }
    // Neither removal was asked for anything, so both receipts were put together from the plan's
    // skipped items alone. The date and the bytes keep their starting 0.
    EXPECT_TRUE(scanned.fake.cleanup().deletions().empty());
    EXPECT_TRUE(scanned.fake.cleanup().trashRequests().empty());
    EXPECT_EQ(scanned.model->lastCleanDate(), 0.0);
    EXPECT_EQ(scanned.model->lastCleanedBytes(), 0);
    EXPECT_EQ(*scanned.model->report(), before);
}

// The report lists paths under /h, which another program removed after the scan (nothing is at
// /h on this machine): the clean finds them gone. They leave the rows as removed ones do, yet
// count as nothing freed; the path that could not go stays listed.
TEST(CodingAgentsModel, PathsGoneBeforeTheCleanLeaveTheRowsAndFreeNothing) {
    // The whole test rests on these paths being absent, so it stops here on a machine that has an
    // /h.
    ASSERT_FALSE(std::filesystem::exists("/h"));
    Scanned scanned;
    // Makes the fake cleanup check the disk, where it otherwise answers for paths that never
    // existed.
    scanned.fake.cleanup().setSeesTheDisk(true);
    scanned.fake.cleanup().setFailures({{"/h/.claude/cache/b", "busy"}});
    settled(scanned.model->runClean({"claude-cache", "claude-history"}));

    const auto& left = scanned.model->report()->entries();
    ASSERT_EQ(left[0].id(), "claude-cache");
    ASSERT_EQ(left[0].members().size(), 1U);
    EXPECT_EQ(left[0].members()[0].path(), "/h/.claude/cache/b");
    const auto history = std::find_if(left.begin(), left.end(), [](const auto& e) { return e.id() == "claude-history"; });
    ASSERT_NE(history, left.end());
    for (const auto& member : history->members()) EXPECT_NE(member.path(), "/h/.claude/projects/old.jsonl");
    // old.jsonl is gone; new.jsonl and undated.jsonl were not part of the clean at 30 days and
    // stay, even though nothing exists at their paths either.
    EXPECT_EQ(history->members().size(), 2U);
    // Rows and figures part ways here: two paths were dealt with, but none was removed by the
    // clean, so neither bytes nor a date are recorded.
    EXPECT_EQ(scanned.model->lastCleanedBytes(), 0);
    EXPECT_EQ(scanned.model->lastCleanDate(), 0.0);
    EXPECT_EQ(scanned.fake.settings().get(CodingAgentsModel::lastCleanedBytesKey), 0);
}

// The session sheet: a marked session another program removed after the scan leaves the list
// and the marks without counting as moved; the session kept back for its reason stays marked.
TEST(CodingAgentsModel, ASessionGoneBeforeTheMoveLeavesTheSheetWithoutCountingAsMoved) {
    ASSERT_FALSE(std::filesystem::exists("/h"));
    Scanned scanned;
    scanned.fake.cleanup().setSeesTheDisk(true);
    // Refers to entries inside the model's report, so history is used only before the move, which
    // may change that report.
    const auto& entries = scanned.model->report()->entries();
    const auto history = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.id() == "claude-history"; });
    ASSERT_NE(history, entries.end());
    std::unique_ptr<CodingAgentSessionsModel> sessions = scanned.model->sessionsModel(*history);
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->sessions().size(), 3U);
    // A session is marked by its id, which is the transcript's path without .jsonl, while receipts
    // and requests use the full path.
    sessions->setMarked({"/h/.claude/projects/new", "/h/.claude/projects/undated"});
    settled(sessions->runTrash());

    ASSERT_TRUE(sessions->lastResult());
    EXPECT_EQ(sessions->lastResult()->moved, 0);
    EXPECT_EQ(sessions->lastResult()->bytes, 0);
    EXPECT_EQ(sessions->lastResult()->stayed.size(), 1u);  // the undated one, with its reason
    // The mark of the vanished session has to go, since its row goes too. The undated one is still
    // listed and keeps its mark.
    EXPECT_EQ(sessions->marked(), (std::set<std::string>{"/h/.claude/projects/undated"}));
    std::set<std::string> listed;
    for (const auto& session : sessions->sessions()) listed.insert(session.id);
    // old is missing from the disk as well but stays listed, because it was not marked: the move
    // answers only for the sessions it was given.
    EXPECT_EQ(listed, (std::set<std::string>{"/h/.claude/projects/old", "/h/.claude/projects/undated"}));
}

TEST(CodingAgentsModel, MovingSessionsAlwaysUsesTheTrashAndAccountsForEveryChosenPath) {
    Scanned scanned;
    // Permanent deletion is preferred on purpose. A session move must ignore that setting, which
    // the empty list of deletions confirms.
    scanned.fake.cleanup().setPreferred(CleanupDestination::Permanent);
    // new.jsonl is only 3 days old and a clean at 30 days would pass over it. Here it is chosen by
    // name, so the retention does not hold it back.
    const SessionTrashOutcome outcome = settled(scanned.model->trashSessions(
        {"/h/.claude/projects/new.jsonl", "/h/.claude/projects/undated.jsonl", "/h/elsewhere"}, "claude-history"));
    EXPECT_TRUE(scanned.fake.cleanup().deletions().empty());
    ASSERT_EQ(scanned.fake.cleanup().trashRequests().size(), 1U);
    EXPECT_EQ(outcome.moved, (std::set<std::string>{"/h/.claude/projects/new.jsonl"}));
    // Held-back items stand before the moved ones. /h/elsewhere is no member of the entry and
    // shows up neither in moved nor in the receipts.
    EXPECT_EQ(outcome.receipts,
              (std::vector<CleanupItemReceipt>{
                  {"/h/.claude/projects/undated.jsonl", CleanupItemResult::Skipped, "undated"},
                  {"/h/.claude/projects/new.jsonl", CleanupItemResult::Succeeded, std::nullopt}}));
}

// A transcript in a folder `sudo claude` left to root: its session is never sent to the Trash,
// and the move tells it with the refusal's reason beside the session that went.
TEST(CodingAgentsModel, MovingSessionsNeverAsksForATranscriptTheTrashRefuses) {
    FakePluginContext fake(CodingAgentsPlugin::metadata());
    PlanningChecks planning;
    CodingAgentsModel model(fake.context(), planning.checks());
    // The refusal is attached to the member by the report itself, so the move can tell it without
    // asking the Trash.
    const cleanup::RemovalRefusal denied{scan::NonDeletableRationale::PermissionDenied, "permission denied"};
    fake.engine().setOutcome(
        outcomeWith(report({entry("claude-history", "claude", Kind::History, Handling::review(),
                                  {Member("/h/.claude/projects/a/old.jsonl", 40, daysBefore(40)),
                                   Member("/h/.claude/projects/root/old.jsonl", 40, daysBefore(40))
                                       .refusedBy({denied, denied})})})),
        engine::ScanKind::codingAgents());
    settled(model.runScan());
    const SessionTrashOutcome outcome = settled(model.trashSessions(
        {"/h/.claude/projects/a/old.jsonl", "/h/.claude/projects/root/old.jsonl"}, "claude-history"));
    ASSERT_EQ(fake.cleanup().trashRequests().size(), 1U);
    // The refused transcript is as old as the other one, 40 days, so its absence from the request
    // comes from the refusal and not from its age.
    EXPECT_EQ(fake.cleanup().trashRequests()[0].paths, std::vector<std::string>{"/h/.claude/projects/a/old.jsonl"});
    EXPECT_EQ(outcome.moved, (std::set<std::string>{"/h/.claude/projects/a/old.jsonl"}));
    // Looked up by search, so the check does not depend on where the refused item stands among the
    // receipts.
    EXPECT_NE(std::find(outcome.receipts.begin(), outcome.receipts.end(),
                        CleanupItemReceipt{"/h/.claude/projects/root/old.jsonl", CleanupItemResult::Skipped,
                                           std::string("permission denied")}),
              outcome.receipts.end());
}

TEST(CodingAgentsModel, MovingSessionsOfAKeptEntryRefusesWithItsReason) {
    FakePluginContext fake(CodingAgentsPlugin::metadata());
    PlanningChecks planning;
    CodingAgentsModel model(fake.context(), planning.checks());
    fake.engine().setOutcome(
        outcomeWith(report({entry("h", "claude", Kind::History, Handling::kept({"正在使用", "in use by a project"}),
                                  {Member("/h/s.jsonl", 4, daysBefore(50))})})),
        engine::ScanKind::codingAgents());
    settled(model.runScan());
    // The transcript is 50 days old and chosen by name, so only the entry's handling can stop it.
    // The receipt carries the English text of that handling's reason.
    const SessionTrashOutcome outcome = settled(model.trashSessions({"/h/s.jsonl"}, "h"));
    EXPECT_TRUE(outcome.moved.empty());
    EXPECT_EQ(outcome.receipts, (std::vector<CleanupItemReceipt>{
                                    {"/h/s.jsonl", CleanupItemResult::Skipped, "in use by a project"}}));
    EXPECT_TRUE(fake.cleanup().trashRequests().empty());
    EXPECT_TRUE(fake.tasks().startedSpecs().size() == 1U);  // the scan only
}

// A Trash that is not there: every move fails.
class MissingTrash final : public pluginkit::PluginTrash {
public:
    using pluginkit::PluginTrash::moveToTrash;
    // Hiding is why the class pulls in the base's overloads by name: declaring one moveToTrash
    // would otherwise hide the others. The error arrives in a future that is already finished, so
    // the failure needs no waiting.
    pluginkit::PluginFuture<CleanupExecutionReceipt> moveToTrash(const TrashRequest&) override {
        return pluginkit::readyFuture(PluginResult<CleanupExecutionReceipt>(PluginError::failed("no Trash here")));
    }
};

// The fake's services with the Trash replaced (each aliasing the fake's context, which owns them).
std::shared_ptr<pluginkit::PluginContext> withTrash(const FakePluginContext& fake,
                                                    std::shared_ptr<pluginkit::PluginTrash> trash) {
    const auto& owner = fake.context();
    // The aliasing constructor of shared_ptr shares ownership with the context while pointing at
    // one of its services. No service is owned twice, and each pointer keeps the context alive.
    const auto alias = [&owner](auto& service) {
        return std::shared_ptr<std::remove_reference_t<decltype(service)>>(owner, &service);
    };
    pluginkit::PluginServices services;
    services.tasks = alias(fake.tasks());
    services.files = alias(fake.files());
    // The one service that does not come from the fake. Deletion still goes to fake.cleanup(), so
    // a clean can succeed on one road and fail on the other.
    services.trash = std::move(trash);
    services.deletion = alias(fake.cleanup());
    services.fileChanges = alias(fake.fileChanges());
    services.history = alias(fake.history());
    services.settings = alias(fake.settings());
    services.storage = alias(fake.storage());
    services.system = alias(fake.system());
    services.photoLibrary = alias(fake.photoLibrary());
    services.router = alias(fake.router());
    services.notifications = alias(fake.notifications());
    services.diskSpace = alias(fake.diskSpace());
    services.systemStatus = alias(fake.systemStatus());
    services.engine = alias(fake.engine());
    services.storageHistory = alias(fake.storageHistory());
    return std::make_shared<pluginkit::PluginContext>(CodingAgentsPlugin::metadata(), std::move(services));
}

TEST(CodingAgentsModel, WhenTheTrashFailsAfterTheDeletionTheDeletionIsShownThenTheError) {
    FakePluginContext fake(CodingAgentsPlugin::metadata());
    PlanningChecks planning;
    CodingAgentsModel model(withTrash(fake, std::make_shared<MissingTrash>()), planning.checks());
    fake.cleanup().setPreferred(CleanupDestination::Permanent);
    fake.engine().setOutcome(outcomeWith(mixedReport()), engine::ScanKind::codingAgents());
    settled(model.runScan());

    settled(model.runClean({"claude-cache", "claude-logs"}));
    // The logs were the only path for the Trash and their move failed as a whole, so just the
    // deletion has a receipt.
    ASSERT_EQ(model.receipts().size(), 1U);
    EXPECT_EQ(model.receipts()[0].succeededCount, 2);
    // The deletion's 100 + 20 count although the clean ended in an error, and the removed cache
    // entry leaves the report as well.
    EXPECT_EQ(model.lastCleanedBytes(), 120);
    EXPECT_EQ(model.report()->entries().front().id(), "claude-logs");  // the cache entry is gone
    ASSERT_TRUE(fake.tasks().status().problem());
    // Searched for as a part of the message, so text may be put around the error without breaking
    // this check.
    EXPECT_NE(fake.tasks().status().problem()->en.find("no Trash here"), std::string::npos);
}

TEST(CodingAgentsModel, TheSessionViewerOfAHistoryEntryMovesThroughTheTrashOperation) {
    // The reason for a session that stayed is compared as English text at the end, so the language
    // must not depend on the machine.
    ScopedLanguage english(scan::AppLanguagePreference::English);
    FakePluginContext fake(CodingAgentsPlugin::metadata());
    PlanningChecks planning;
    // Held by pointer so that the test can destroy the model while the session viewer lives on.
    auto model = std::make_unique<CodingAgentsModel>(fake.context(), planning.checks());
    const CodingAgentReport scannedReport = mixedReport();
    // Index 2 is the history in mixedReport(). Taking it from the local copy keeps the reference
    // valid, whatever the model does to its own report.
    const CodingAgentEntry& historyEntry = scannedReport.entries()[2];
    EXPECT_FALSE(model->sessionsModel(historyEntry));  // no report yet
    fake.engine().setOutcome(outcomeWith(scannedReport), engine::ScanKind::codingAgents());
    settled(model->runScan());
    EXPECT_FALSE(model->sessionsModel(scannedReport.entries()[0]));  // not a history
    const CodingAgentEntry stranger = entry("h2", "mystery", Kind::History, Handling::review(), {Member("/h/x", 1, std::nullopt)});
    // The report knows no agent called mystery, so the viewer falls back to the agent's id instead
    // of a display name.
    EXPECT_EQ(model->sessionsModel(stranger)->agentName(), "mystery");

    std::unique_ptr<CodingAgentSessionsModel> sessions = model->sessionsModel(historyEntry);
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->agentName(), "Claude Code");
    EXPECT_EQ(sessions->retentionDays(), 30);
    EXPECT_EQ(sessions->scannedAt(), scanDate());
    sessions->setMarked({"/h/.claude/projects/new", "/h/.claude/projects/undated"});
    settled(sessions->runTrash());
    ASSERT_TRUE(sessions->lastResult());
    // One of the two marked sessions moves. The undated one stays behind with its mark, so the
    // user can still see which it was.
    EXPECT_EQ(sessions->lastResult()->moved, 1);
    EXPECT_EQ(sessions->lastResult()->stayed.size(), 1u);  // the undated one, with a reason
    EXPECT_EQ(sessions->marked(), (std::set<std::string>{"/h/.claude/projects/undated"}));
    EXPECT_TRUE(fake.cleanup().deletions().empty());

    // Unlike sessionsModel, which hands the viewer to the caller, lookInside keeps it reachable
    // through openSessions() until closeSessions() is called.
    model->lookInside("claude-history");
    ASSERT_TRUE(model->openSessions());
    model->closeSessions();
    EXPECT_FALSE(model->openSessions());

    // Without the Coding Agents model the operation moves nothing.
    model.reset();
    // The viewer must cope with outliving its model: the move still finishes, and the marked
    // session is reported as stayed, with a general reason and a count of 1.
    sessions->setMarked({"/h/.claude/projects/old"});
    settled(sessions->runTrash());
    EXPECT_EQ(sessions->lastResult()->moved, 0);
    EXPECT_EQ(sessions->lastResult()->stayed, (std::vector<StayedReason>{{"The cleanup didn't finish", 1}}));
}

}  // namespace
}  // namespace sorvi::codingagentsfeature
