/*
 * Drives a SorviEngine built on live dependencies against throwaway home folders, and checks the
 * events a command emits, the exit code derived from the last one, and the files left on disk.
 * Most tests go through LiveFixture, which derives an environment from its temporary home, starts
 * a command and drains the job into a vector. A prepare command yields a plan ID, and a later
 * apply or show command names that plan by its ID alone. Tests that need another trash or layout
 * change the environment first and then keep one engine for both steps. The list of event kinds is
 * asserted before events are picked by index, because an index or variant access on the wrong list
 * would be invalid.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/cleanup/CleanupApprovalBroker.h"
#include "core/cleanup/CleanupPlanFactory.h"
#include "core/cleanup/CleanupPlanPolicy.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "engine/LiveEngineDependencies.h"
#include "engine/tests/EngineTestSupport.h"
#include "platform/HomeLayout.h"
#include "platform/Trash.h"
#include "platform/TreeWalker.h"
#include "platform/testing/FakeTrash.h"
#include "platform/testing/TempDir.h"

namespace sorvi::engine {
namespace {

using testsupport::drain;
using testsupport::kindsOf;
using Names = std::vector<std::string>;

// A home folder of its own with a plan store, a freedesktop Trash and an analysis index below it.
struct LiveFixture {
    // Plans, trash, index and whitelist all live below this directory, so each fixture starts
    // without any of them and two tests cannot see each other's files.
    testing::TempDir home{"sorvi-engine"};

    // Each call builds a new environment and a new trash object over the same folders. Two
    // environments of one fixture therefore share their state through the disk, and a test may
    // replace a field of its copy without touching later runs.
    LiveEngineEnvironment environment() const {
        LiveEngineEnvironment env;
        env.home = home.path();
        env.planStoreRoot = home / "plans";
        platform::FreedesktopTrashOptions options;
        // The freedesktop scheme keeps trashed files in Trash/files below the data home, which is
        // the folder the tests look into after an apply.
        options.dataHome = home / ".local/share";
        options.uid = ::getuid();
        env.trash = std::make_shared<platform::FreedesktopTrash>(options);
        env.indexStore = workerclient::AnalysisIndexStore(home / "index");
        return env;
    }

    // Builds a new engine for every command, so a plan passes from one run to the next by its ID
    // and the store on disk. A command refused at the start records a test failure and returns an
    // empty vector; callers must assert the kinds before they index into it or call back().
    std::vector<EngineEvent> run(SorviCommand command) const {
        SorviEngine engine(SorviEngineConfiguration(2, 2.0), liveEngineDependencies(environment()));
        auto job = engine.start(std::move(command), RequestID("live"));
        EXPECT_TRUE(job.ok());
        // EXPECT_TRUE does not leave the function, so the result is tested again before value() is
        // read.
        return job.ok() ? drain(job.value()) : std::vector<EngineEvent>{};
    }

    // The allowed root is passed with a trailing slash on purpose: the prepared plan is expected
    // to hold it without one. Every path given here must lie in the project folder for the plan to
    // be accepted.
    CleanupPrepareRequest prepareRequest(std::vector<std::string> paths) const {
        return {std::move(paths), home / "project/", cleanup::CleanupPlanScope::Duplicates, "sorvi-cli", "session-1", 600};
    }
};

// Needs a non-empty list whose last event is Failed; std::get throws for another kind, and back()
// on an empty vector is undefined. The reference points into the vector, so the vector must
// outlive it.
const SorviError& failureOf(const std::vector<EngineEvent>& events) {
    return std::get<event::Failed>(events.back().kind).error;
}

// Calls authorizeScan directly, with no engine, for three groups: kinds with a blank path, paths
// that cannot be used, and kinds or paths that pass. The first two groups must give different
// codes, since one asks for a choice and the other reports a failed access.
TEST(EngineAuthorizationTest, OnlyReadableFoldersAndFilesThatAreNoLinksMayBeScanned) {
    testing::TempDir root;
    root.makeDir("folder");
    root.writeFile("file.txt", "x");
    root.makeSymlink(root / "folder", "link");
    const auto decision = [](ScanKind kind) { return authorizeScan({std::move(kind), ScannerBackend::Automatic}); };
    // Whitespace counts as no path at all: \" \\n\\t\" must give analysis_path_required and not
    // the code for an unreadable folder.
    for (const auto& kind : {ScanKind::analysis(" \n\t"), ScanKind::duplicateFiles(""), ScanKind::projectArtifacts("  "),
                             ScanKind::iCloud("\n")}) {
        const auto answer = decision(kind);
        ASSERT_FALSE(answer.allowed());
        EXPECT_EQ(*answer.required, (AuthorizationRequirement{"analysis_path_required", "Choose a folder to analyze.",
                                                              "Select a readable folder in Sorvi and try again."}));
    }
    // The link points to a real, readable folder, so its refusal can only come from its being a
    // link. It gets the same answer as a path that does not exist.
    for (const auto& path : {root / "missing", root / "link"}) {
        const auto answer = decision(ScanKind::analysis(path));
        ASSERT_FALSE(answer.allowed()) << path;
        EXPECT_EQ(answer.required->code, "folder_access_required");
        EXPECT_EQ(answer.required->message, "Sorvi cannot read the selected folder.");
    }
    EXPECT_TRUE(decision(ScanKind::analysis(root / "folder")).allowed());
    // The slash operator binds tighter than plus, so the path is joined first and then padded.
    // Blanks around the path and a \"..\" inside it must not stop a folder from being accepted.
    EXPECT_TRUE(decision(ScanKind::duplicateFiles("  " + root / "folder/../folder" + " \n")).allowed());
    // A plain file passes as well: authorization does not insist on a directory, even though its
    // messages speak of a folder.
    EXPECT_TRUE(decision(ScanKind::projectArtifacts(root / "file.txt")).allowed());
    // These kinds carry no path from the caller, so there is nothing to check and they are allowed
    // outright.
    for (const auto& kind : {ScanKind::systemStatus(), ScanKind::smartClean(), ScanKind::categoryClean(),
                             ScanKind::installers(), ScanKind::uninstall(), ScanKind::codingAgents()}) {
        EXPECT_TRUE(decision(kind).allowed());
    }
}

// Follows one plan through its whole life: prepared in a child process, loaded and applied in the
// parent, applied again as a replay, and shown. The fork proves that nothing held in the preparing
// process's memory is needed to apply.
TEST(EngineLiveCleanupTest, APlanPreparedInOneProcessIsAppliedInAnotherToTheTrash) {
    LiveFixture fixture;
    fixture.home.writeFile("project/copy.bin", "duplicate bytes");
    fixture.home.writeFile("project/kept/copy.bin", "duplicate bytes");
    const std::string idFile = fixture.home / "plan-id";

    // The preparing process: its approval registry and engine end with it.
    const pid_t child = ::fork();
    // A failed fork returns -1, and waitpid would take that value as a request to wait for any
    // child.
    ASSERT_GE(child, 0);
    if (child == 0) {
        const auto events = fixture.run(fixture.prepareRequest({fixture.home / "project/./copy.bin"}));
        // Assertion failures recorded in the child would never reach the parent, so each check has
        // its own exit code. _exit also leaves without unwinding: the child's copy of the fixture
        // is not destroyed, and the child does not go on to run the remaining tests.
        if (kindsOf(events) != Names{"accepted", "started", "plan_prepared", "completed"}) ::_exit(3);
        const auto& plan = std::get<event::PlanPrepared>(events[2].kind).plan;
        if (plan.destination != cleanup::CleanupDestination::Trash) ::_exit(4);
        // The root was requested as \"project/\" and must be stored without the slash.
        if (plan.allowedRoots != std::vector<std::string>{fixture.home / "project"}) ::_exit(5);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file. A named stream would still hold its buffer when _exit runs, and the ID would
        // be lost.
        std::ofstream(idFile) << plan.id.rawValue();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child ended by itself, so a crash is ruled out
    // before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::string id;
    std::ifstream(idFile) >> id;
    const cleanup::CleanupPlanID planID(id);

    // A plan read back from disk still gets no approval through the ordinary road.
    const cleanup::CleanupPlanStore store(fixture.home / "plans");
    // The load must succeed first, so that the refusal below is the broker's answer and not a
    // store that found no plan.
    auto record = store.load(planID);
    ASSERT_TRUE(record);
    const auto ordinary = cleanup::CleanupApprovalBroker().issueApproval(record->plan, 300, cleanup::PlanTime::now());
    ASSERT_FALSE(ordinary);
    EXPECT_EQ(ordinary.error(), cleanup::CleanupPlanError::approvalRequired());

    // Kept in a variable because the exit code depends on the command as well as on its last
    // event.
    const SorviCommand apply = CleanupApplyRequest{planID};
    const auto events = fixture.run(apply);
    ASSERT_EQ(kindsOf(events), (Names{"accepted", "started", "item_applied", "items", "completed"}));
    EXPECT_EQ(std::get<event::ItemApplied>(events[2].kind).receipt.result, cleanup::CleanupItemResult::Succeeded);
    EXPECT_EQ(exitCodeForOutcome(apply, events.back().kind), SorviExitCode::Success);
    EXPECT_FALSE(platform::pathExistsFollowingLinks(fixture.home / "project/copy.bin"));
    // The Trash was empty before, so the file keeps its own name there.
    EXPECT_TRUE(platform::pathExistsFollowingLinks(fixture.home / ".local/share/Trash/files/copy.bin"));
    EXPECT_EQ(store.load(planID)->state, cleanup::CleanupPlanState::Applied);

    // Applying it again answers the stored receipt as a replay and touches nothing.
    const auto again = fixture.run(apply);
    // The streamed message is evaluated only when the assertion fails, so failureOf is not called
    // on a completed run, where it would throw.
    ASSERT_EQ(kindsOf(again).back(), "completed") << failureOf(again).message();
    // Searched for by kind, since only the last event of a replay has been asserted and no index
    // may be relied on.
    const auto replay = std::find_if(again.begin(), again.end(), [](const EngineEvent& e) {
        return std::holds_alternative<event::Items>(e.kind);
    });
    ASSERT_NE(replay, again.end());
    const auto& replayed = std::get<cleanup::CleanupPlanExecutionReceipt>(std::get<event::Items>(replay->kind).result);
    EXPECT_TRUE(replayed.isReplay);
    // A replay still carries the receipt of the one item moved the first time, not an empty list.
    EXPECT_EQ(replayed.itemReceipts.size(), 1U);
    EXPECT_EQ(exitCodeForOutcome(apply, again.back().kind), SorviExitCode::Success);
    EXPECT_TRUE(platform::pathExistsFollowingLinks(fixture.home / ".local/share/Trash/files/copy.bin"));

    // Showing a plan answers with the stored record in the items event, and applies nothing.
    const auto shown = fixture.run(CleanupShowCommand{planID});
    ASSERT_EQ(kindsOf(shown), (Names{"accepted", "started", "items", "completed"}));
    EXPECT_EQ(std::get<cleanup::CleanupPlanRecord>(std::get<event::Items>(shown[2].kind).result).state,
              cleanup::CleanupPlanState::Applied);
}

// Two files are planned and the trash refuses the second. The run must still complete, marked as
// partial, with an exit code that differs from both success and failure.
TEST(EngineLiveCleanupTest, AnApplyThatMovesOnlyPartOfItsPlanNeverExitsAsSuccess) {
    LiveFixture fixture;
    fixture.home.writeFile("project/a.bin", "first");
    fixture.home.writeFile("project/b.bin", "second");
    // These twins stay outside the plan. Without them the duplicates guard would refuse to prepare
    // it, as no copy of either file would remain.
    fixture.home.writeFile("project/kept/a.bin", "first");
    fixture.home.writeFile("project/kept/b.bin", "second");
    fixture.home.makeDir("held");
    auto trash = std::make_shared<testing::FakeTrash>(fixture.home / "held");
    // Only this path fails, so a.bin is moved and b.bin stays where it is.
    trash->failPath(fixture.home / "project/b.bin", platform::Error::make("move", "Trash is full"));
    auto environment = fixture.environment();
    // The trash has to be replaced before the dependencies are built from this environment, which
    // is why the test does not use fixture.run.
    environment.trash = trash;
    SorviEngine engine(SorviEngineConfiguration(2, 2.0), liveEngineDependencies(environment));

    auto prepare = engine.start(fixture.prepareRequest({fixture.home / "project/a.bin", fixture.home / "project/b.bin"}),
                                RequestID("p"));
    ASSERT_TRUE(prepare.ok());
    const auto prepared = drain(prepare.value());
    ASSERT_EQ(kindsOf(prepared), (Names{"accepted", "started", "plan_prepared", "completed"}));
    const SorviCommand apply = CleanupApplyRequest{std::get<event::PlanPrepared>(prepared[2].kind).plan.id};
    auto job = engine.start(apply, RequestID("a"));
    ASSERT_TRUE(job.ok());
    const auto events = drain(job.value());
    ASSERT_EQ(kindsOf(events), (Names{"accepted", "started", "item_applied", "item_applied", "items", "completed"}));
    // The receipts follow the order of the request: events[2] belongs to a.bin and events[3] to
    // b.bin, the one that fails.
    EXPECT_EQ(std::get<event::ItemApplied>(events[3].kind).receipt.result, cleanup::CleanupItemResult::Failed);
    // A failed item does not turn the last event into Failed; isPartial is what tells this ending
    // from a full success.
    EXPECT_TRUE(std::get<event::Completed>(events.back().kind).completion.isPartial);
    EXPECT_EQ(exitCodeForOutcome(apply, events.back().kind), SorviExitCode::PartialExecution);
    EXPECT_FALSE(platform::pathExistsFollowingLinks(fixture.home / "project/a.bin"));
    EXPECT_TRUE(platform::pathExistsFollowingLinks(fixture.home / "project/b.bin"));
}

// All items are checked against what was recorded at preparation before the first one is moved, so
// one changed file keeps the others in place too.
TEST(EngineLiveCleanupTest, AnItemChangedSincePreparationStopsTheWholePlanAsAConflict) {
    LiveFixture fixture;
    fixture.home.writeFile("project/a.bin", "first");
    fixture.home.writeFile("project/b.bin", "second");
    fixture.home.writeFile("project/kept/a.bin", "first");
    fixture.home.writeFile("project/kept/b.bin", "second");
    const auto prepared = fixture.run(fixture.prepareRequest({fixture.home / "project/a.bin", fixture.home / "project/b.bin"}));
    ASSERT_EQ(kindsOf(prepared), (Names{"accepted", "started", "plan_prepared", "completed"}));
    // Rewrites the file after the plan was stored: its content goes from 6 bytes to 22, so it no
    // longer matches the recorded item.
    fixture.home.writeFile("project/b.bin", "second, and now longer");

    const SorviCommand apply = CleanupApplyRequest{std::get<event::PlanPrepared>(prepared[2].kind).plan.id};
    const auto events = fixture.run(apply);
    // There is no item_applied event, although the unchanged a.bin comes first in the plan.
    ASSERT_EQ(kindsOf(events), (Names{"accepted", "started", "failed"}));
    EXPECT_EQ(failureOf(events).code(), SorviErrorCode::IdentityConflict);
    EXPECT_EQ(exitCodeForOutcome(apply, events.back().kind), SorviExitCode::PlanConflict);
    EXPECT_TRUE(platform::pathExistsFollowingLinks(fixture.home / "project/a.bin"));
}

// The protection list is read through the run's layout when a plan is applied, as when it was
// prepared: a pattern for the Mac cache folder added in between keeps the file where this
// layout keeps caches.
TEST(EngineLiveCleanupTest, ApplyReadsTheProtectionListThroughTheRunsLayout) {
    LiveFixture fixture;
    fixture.home.writeFile("project/a.bin", "first");
    fixture.home.writeFile("project/kept/a.bin", "first");
    platform::UserFolders folders;
    folders.home = fixture.home.path();
    // With this setting the pattern $HOME/Library/Caches/a.bin stands for project/a.bin, the very
    // file in the plan. A literal reading of the pattern would match nothing here.
    folders.cacheHome = fixture.home / "project";  // this run keeps its caches there
    folders.configHome = fixture.home / ".config";
    folders.dataHome = fixture.home / ".local/share";
    auto environment = fixture.environment();
    environment.layout = std::make_shared<const platform::HomeLayout>(platform::HomeLayout::linuxDesktop(folders, ""));
    SorviEngine engine(SorviEngineConfiguration(2, 2.0), liveEngineDependencies(environment));
    auto prepare = engine.start(fixture.prepareRequest({fixture.home / "project/a.bin"}), RequestID("p"));
    ASSERT_TRUE(prepare.ok());
    const auto prepared = drain(prepare.value());
    ASSERT_EQ(kindsOf(prepared), (Names{"accepted", "started", "plan_prepared", "completed"}));

    // Written only after the plan was prepared, so the list must be read again at apply time.
    // Written earlier, it would have stopped the preparation instead.
    fixture.home.writeFile(".config/sorvi/whitelist", "$HOME/Library/Caches/a.bin\n");
    auto job = engine.start(CleanupApplyRequest{std::get<event::PlanPrepared>(prepared[2].kind).plan.id}, RequestID("a"));
    ASSERT_TRUE(job.ok());
    const auto events = drain(job.value());
    const auto applied = std::find_if(events.begin(), events.end(), [](const EngineEvent& e) {
        return std::holds_alternative<event::ItemApplied>(e.kind);
    });
    ASSERT_NE(applied, events.end()) << ::testing::PrintToString(kindsOf(events));
    // Protection found at apply time skips the item with a reason in its receipt; it does not fail
    // the item, and the file stays.
    EXPECT_EQ(std::get<event::ItemApplied>(applied->kind).receipt.result, cleanup::CleanupItemResult::Skipped);
    EXPECT_EQ(std::get<event::ItemApplied>(applied->kind).receipt.reason, "protected by whitelist");
    EXPECT_TRUE(platform::pathExistsFollowingLinks(fixture.home / "project/a.bin"));
}

// A duplicates plan is checked by the duplicate deletion guard before it is sealed: both copies
// of a pair, a copy whose only twin is itself written another way, and a file with no copy at
// all are refused, and nothing is stored.
TEST(EngineLiveCleanupTest, ADuplicatesPlanNeverTakesTheLastCopy) {
    LiveFixture fixture;
    fixture.home.writeFile("project/one.bin", "pair bytes");
    fixture.home.writeFile("project/two.bin", "pair bytes");
    fixture.home.writeFile("project/single.bin", "no twin");
    // Created up front so that the listing below has a directory to read even though neither
    // refused run stores a plan.
    fixture.home.makeDir("plans");
    // The first request names both copies, so none would remain; the second names a file that has
    // no copy.
    for (const auto& paths : {std::vector<std::string>{fixture.home / "project/one.bin", fixture.home / "project/two.bin"},
                              std::vector<std::string>{fixture.home / "project/single.bin"}}) {
        const auto events = fixture.run(fixture.prepareRequest(paths));
        ASSERT_EQ(kindsOf(events), (Names{"accepted", "started", "failed"})) << paths.front();
    }
    EXPECT_EQ(platform::listDirectoryNames(fixture.home / "plans").value(), std::vector<std::string>{});
    EXPECT_TRUE(platform::pathExistsFollowingLinks(fixture.home / "project/one.bin"));
    EXPECT_TRUE(platform::pathExistsFollowingLinks(fixture.home / "project/two.bin"));

    // One copy of the pair may go.
    const auto allowed = fixture.run(fixture.prepareRequest({fixture.home / "project/two.bin"}));
    EXPECT_EQ(kindsOf(allowed), (Names{"accepted", "started", "plan_prepared", "completed"}));
}

// Covers three refusals at different points: an ID rejected by its form, a protected path rejected
// at preparation, and a stored plan rejected at apply because of its destination.
TEST(EngineLiveCleanupTest, RefusesMalformedPlanIdsProtectedPathsAndPlansThatDeletePermanently) {
    LiveFixture fixture;
    fixture.home.writeFile("project/keep.bin", "kept");
    fixture.home.makeDir("plans");

    // The first value would climb out of a folder if it were joined to a path. The second has the
    // shape of a UUID but uses capital letters, so letter case counts too. Show and apply must
    // refuse them alike.
    for (const std::string id : {"../../etc/passwd", "ABCDEF00-0000-4000-8000-000000000000", "", "plan"}) {
        for (const SorviCommand& command :
             {SorviCommand(CleanupShowCommand{cleanup::CleanupPlanID(id)}),
              SorviCommand(CleanupApplyRequest{cleanup::CleanupPlanID(id)})}) {
            const auto events = fixture.run(command);
            ASSERT_EQ(kindsOf(events), (Names{"accepted", "started", "failed"})) << id;
            EXPECT_EQ(failureOf(events), SorviError(SorviErrorCode::InvalidRequest,
                                                    "The cleanup plan identifier is not valid.", false, std::nullopt));
        }
    }

    // A protected path: nothing is inspected or stored.
    fixture.home.writeFile(".config/sorvi/whitelist", fixture.home / "project/keep.bin" + "\n");
    // The whitelist holds the path without \"./\", so the two match only if the requested path is
    // normalized before the comparison.
    const SorviCommand prepare = fixture.prepareRequest({fixture.home / "project/./keep.bin"});
    auto events = fixture.run(prepare);
    ASSERT_EQ(kindsOf(events), (Names{"accepted", "started", "failed"}));
    EXPECT_EQ(failureOf(events).code(), SorviErrorCode::InvalidRequest);
    EXPECT_EQ(exitCodeForOutcome(prepare, events.back().kind), SorviExitCode::InvalidInput);
    EXPECT_EQ(platform::listDirectoryNames(fixture.home / "plans").value(), std::vector<std::string>{});
    // Emptied so that the refusal in the next part cannot come from the protection list.
    fixture.home.writeFile(".config/sorvi/whitelist", "");

    // A stored plan that deletes for good is never applied through the engine.
    const auto item = scan::ScanItemInspector::inspect(
        fixture.home / "project/keep.bin", std::nullopt, scan::ScanItemSource::duplicateCleanup(), std::nullopt,
        scan::DeletionDisposition::allowed(scan::DeletionMethod::Permanent, scan::DeletionRationale::DuplicateContent),
        scan::DeletionRisk::Review);
    ASSERT_TRUE(item);
    cleanup::CleanupPlanRequest request;
    request.items = {*item};
    request.caller = "test";
    request.scope = cleanup::CleanupPlanScope::Duplicates;
    request.allowedRoots = {fixture.home / "project"};
    request.destination = cleanup::CleanupDestination::Permanent;
    request.expiresAfter = 600;
    request.now = cleanup::PlanTime::now();
    auto plan = cleanup::CleanupPlanFactory::prepare(request, cleanup::CleanupPlanPolicy(fixture.home.path()));
    ASSERT_TRUE(plan) << plan.error().errorDescription();
    const cleanup::CleanupPlanStore store(fixture.home / "plans");
    ASSERT_TRUE(store.insert(*plan));
    events = fixture.run(CleanupApplyRequest{plan->id});
    ASSERT_EQ(kindsOf(events), (Names{"accepted", "started", "failed"}));
    EXPECT_EQ(failureOf(events), SorviError(SorviErrorCode::AuthorizationRequired,
                                            "Sorvi's command-line tools only move items to Trash.", false, std::nullopt));
    // The refusal comes before the plan changes state, so it is still Prepared and not spent.
    EXPECT_EQ(store.load(plan->id)->state, cleanup::CleanupPlanState::Prepared);
    EXPECT_TRUE(platform::pathExistsFollowingLinks(fixture.home / "project/keep.bin"));
}

// Runs the Swift backend, which works inside this process and needs no worker program.
TEST(EngineLiveAnalysisTest, AnInProcessAnalysisReportsItsFolderAndCompletes) {
    LiveFixture fixture;
    fixture.home.writeFile("data/a.txt", std::string(5000, 'a'));
    fixture.home.writeFile("data/sub/b.txt", "b");
    const auto events = fixture.run(ScanRequest{ScanKind::analysis(fixture.home / "data/"), ScannerBackend::Swift});
    ASSERT_EQ(kindsOf(events), (Names{"accepted", "started", "items", "completed"}));
    EXPECT_EQ(std::get<event::Started>(events[1].kind).backend, ScannerBackend::Swift);
    const auto& result = std::get<AnalysisResult>(std::get<event::Items>(events[2].kind).result);
    // The folder was given with a trailing slash and is reported without it.
    EXPECT_EQ(result.rootPath, fixture.home / "data");
    // The file total includes sub/b.txt, while the entries are the two direct children, a.txt and
    // sub.
    EXPECT_EQ(result.totalFiles, 2);
    EXPECT_EQ(result.entries.size(), 2u);
    EXPECT_FALSE(std::get<event::Completed>(events.back().kind).completion.isPartial);
}

// A worker that is found but cannot be launched (its interpreter is missing): an `automatic`
// analysis warns and completes in process; one that insists on the worker fails.
TEST(EngineLiveAnalysisTest, AWorkerThatCannotLaunchFallsBackInProcessUnderAutomatic) {
    LiveFixture fixture;
    fixture.home.writeFile("data/a.txt", std::string(5000, 'a'));
    // The script names an interpreter that does not exist, so launching it fails although the file
    // itself is present.
    fixture.home.writeFile("broken-worker", "#!" + fixture.home / "no-such-interpreter" + "\n");
    // Made executable so that the launch fails for the missing interpreter and not for lack of
    // permission.
    ASSERT_EQ(::chmod((fixture.home / "broken-worker").c_str(), 0755), 0);
    // This override holds for the whole process, not for one engine, so both runs below use the
    // broken worker.
    workerclient::NativeWorkerClient::useWorkerForBenchmarks(fixture.home / "broken-worker");
    const auto automatic = fixture.run(ScanRequest{ScanKind::analysis(fixture.home / "data"), ScannerBackend::Automatic});
    const auto forced = fixture.run(ScanRequest{ScanKind::analysis(fixture.home / "data"), ScannerBackend::NativeWorker});
    // Reset before the first assertion: a failing ASSERT returns at once and would leave the
    // broken worker in place for later tests.
    workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt);

    ASSERT_EQ(kindsOf(automatic), (Names{"accepted", "started", "warning", "items", "completed"}));
    const auto& warning = std::get<event::Warning>(automatic[2].kind).warning;
    EXPECT_EQ(warning.code, "native_worker_unavailable");
    // rfind with position 0 tests for a prefix, which leaves the message free to go on with
    // details of the failure.
    EXPECT_EQ(warning.message.rfind("Native scanner worker was unavailable; Swift fallback was used.", 0), 0U);
    EXPECT_EQ(std::get<AnalysisResult>(std::get<event::Items>(automatic[3].kind).result).totalFiles, 1);
    // The request only tells the function which command ended; \"/x\" is not scanned. The warning
    // does not change the exit code.
    EXPECT_EQ(exitCodeForOutcome(ScanRequest{ScanKind::analysis("/x"), ScannerBackend::Automatic}, automatic.back().kind),
              SorviExitCode::Success);

    ASSERT_EQ(kindsOf(forced).back(), "failed");
    EXPECT_EQ(failureOf(forced).code(), SorviErrorCode::WorkerCrashed);
}

}  // namespace
}  // namespace sorvi::engine
