// A whole round on a generated home: scan, plan with the live checks, remove through the
// guarded removal path, and let git forget the trashed worktree.

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/CleanupProtectionList.h"
#include "core/cleanup/CleanupProtectionListCheck.h"
#include "core/cleanup/CleanupProtectionListStore.h"
#include "core/cleanup/GuardedTrashCleanup.h"
#include "core/cleanup/TrashItemMoverDestination.h"
#include "core/coding-agents/CodingAgentCatalog.h"
#include "core/coding-agents/CodingAgentCleanupPlan.h"
#include "core/coding-agents/CodingAgentGit.h"
#include "core/coding-agents/CodingAgentScanner.h"
#include "core/coding-agents/tests/AgentTestSupport.h"
#include "platform/Trash.h"
#include "platform/TreeWalker.h"

namespace sorvi::codingagents {
namespace {

using sorvi::testing::allocatedBytes;
using sorvi::testing::TempDir;
using testsupport::daysBefore;
using testsupport::setModified;
using Handling = CodingAgentEntry::Handling;
using Kind = CodingAgentEntry::Kind;

// Builds a home folder with data of three agents, half of it meant to go and half to stay, and
// offers the removal step both as a permanent deletion and as a move to the trash. Trash, plan
// store, process list and git configuration all live in temporary folders, so a test doesn't
// depend on the account it runs under or change it. Each test scans first and plans afterwards,
// and may change the folders in between.
class CodingAgentEndToEndTest : public ::testing::Test {
protected:
    CodingAgentEndToEndTest() {
        // Claude Code: installed (its release folder exists), with an old release, old and new
        // debug logs, and sessions of which one is older than the retention.
        home.writeFile(".local/share/claude/versions/2.0.13", std::string(30000, 'o'));
        home.writeFile(".local/share/claude/versions/2.0.14", std::string(30000, 'n'));
        // The command link points at 2.0.14, which marks that release as the current one and
        // leaves only 2.0.13 as old.
        home.makeSymlink(home / ".local/share/claude/versions/2.0.14", ".local/bin/claude");
        file(".claude/debug/old.txt", 40, 5000);
        file(".claude/debug/new.txt", 0, 5000);
        file(".claude/projects/app/s1.jsonl", 40, 8000);
        file(".claude/projects/app/s2.jsonl", 2, 8000);
        // At 50 days this is past the retention, so only the exclusion of "memory" in the history
        // rule keeps it out of the report.
        file(".claude/projects/app/memory/notes.md", 50, 100);
        file(".claude/settings.json", 1, 100);

        // Codex: not installed but used lately, with a cache and two worktrees of a real repository.
        file(".codex/cache/blob", 0, 12000);
        git.makeRepository(repo.path(), repo, "");
        // Each worktree gets a branch of its own, since git refuses to check out one branch in two
        // worktrees. This one has no changes and can be offered for removal.
        git.run(repo.path(), {"worktree", "add", "-q", "-b", "done", home / ".codex/worktrees/a1b2/app"});
        git.run(repo.path(), {"worktree", "add", "-q", "-b", "wip", home / ".codex/worktrees/c3d4/app"});
        // One untracked file is enough to make the second worktree one that must be kept.
        home.writeFile(".codex/worktrees/c3d4/app/draft.txt", "uncommitted work");

        // VS Code: state of a project that was deleted, and of one that still exists.
        home.makeDir("projects/alive");
        const std::string storage = "Library/Application Support/Code/User/workspaceStorage/";
        home.writeFile(storage + "gone1/workspace.json", R"({"folder": "file://)" + home.path() + R"(/projects/deleted"})");
        home.writeFile(storage + "gone1/state.vscdb", std::string(4000, 's'));
        home.writeFile(storage + "live2/workspace.json", R"({"folder": "file://)" + home.path() + R"(/projects/alive"})");
    }

    // Sets the time after writing, because writing the content would set it back to the present.
    void file(const std::string& relative, double daysOld, std::size_t bytes) {
        home.writeFile(relative, std::string(bytes, 'x'));
        setModified(home / relative, daysBefore(now, daysOld));
    }

    // Removes `paths` as the feature does: each with what the scan of `report` saw of it.
    cleanup::CleanupExecutionReceipt remove(const std::vector<std::string>& paths, cleanup::CleanupDestination destination,
                                            const CodingAgentReport& report) {
        // The trash goes to a temporary data folder instead of the user's own.
        platform::FreedesktopTrashOptions trashOptions;
        trashOptions.dataHome = data.path();
        trashOptions.uid = ::getuid();
        auto trash = std::make_shared<platform::FreedesktopTrash>(trashOptions);
        cleanup::TrashItemMover::Operations operations;
        // The lambda holds the trash by shared pointer, so it lives as long as the operations that
        // call it. When the caller has already located the entry, the move goes through the open
        // parent folder, the name and the stamp, and otherwise through the path alone. A default
        // outcome means success.
        operations.fileManagerTrash = [trash](const std::string& path,
                                              const cleanup::TrashItemLocation* located) -> cleanup::TrashOutcome {
            auto moved = located != nullptr ? trash->moveEntryToTrash(located->parentFd, located->name, located->stamp, path)
                                            : trash->moveToTrash(path);
            if (!moved) return cleanup::RemovalError::fromPlatform(moved.error());
            return {};
        };
        // There is nothing to quit in the test, so this reports success at once.
        operations.quitRunning = [](const std::string&) { return cleanup::TrashOutcome(); };
        cleanup::TrashItemMover mover(operations);
        cleanup::TrashItemMoverDestination trashDestination(mover);
        const cleanup::CleanupProtectionList protection(cleanup::CleanWhitelistStore::defaultPatterns(), home.path(), false);
        const cleanup::CleanupProtectionListCheck check(protection);
        cleanup::CleanupPlanExecutorServices executorServices;
        // The services hold plain pointers to locals of this method. That works because the
        // executor is used and dropped before the method returns.
        executorServices.trash = &trashDestination;
        executorServices.protection = &check;
        const cleanup::CleanupPlanExecutor executor(cleanup::CleanupPlanPolicy(home.path()), executorServices);
        cleanup::GuardedTrashRequest request;
        request.paths = paths;
        request.scope = cleanup::CleanupPlanScope::CodingAgents;
        request.pluginID = "com.sorvi.coding-agents";
        request.source = scan::ScanItemSource::codingAgentCleanup();
        // The destination decides the stated reason: what is deleted outright is declared as data
        // the agent can create again, what goes to the trash as the user's own choice.
        request.rationale = destination == cleanup::CleanupDestination::Permanent ? scan::DeletionRationale::RegenerableData
                                                                                  : scan::DeletionRationale::UserSelected;
        request.destination = destination;
        // Uses the same 30 days as the plans in the tests, so that the planned paths find their
        // scanned item here. For a repeated path emplace keeps the first item.
        for (const scan::ScanItem& item : report.scanItems(30)) request.knownItems.emplace(item.path(), item);
        const cleanup::GuardedTrashServices services{
            store, executor, protection, [this](std::string_view p) { return platform::isWithin(p, home.path()); },
            home.path(), nullptr, nullptr};
        return cleanup::GuardedTrashCleanup::execute(request, services);
    }

    // One instant for file ages, scan and plan, so that an age of 40 days is the same number
    // everywhere. Members are initialised in the order declared and before the constructor body,
    // which is why git comes after config and store after plans.
    Date now = std::chrono::system_clock::now();
    TempDir home{"agents-e2e-home"};
    TempDir repo{"agents-e2e-repo"};
    TempDir data{"agents-e2e-data"};
    TempDir plans{"agents-e2e-plans"};
    TempDir procRoot{"agents-e2e-proc"};  // no process runs
    TempDir config{"agents-e2e-git"};
    testsupport::GitFixture git{config.path()};
    cleanup::CleanupPlanStore store{plans.path()};
};

TEST_F(CodingAgentEndToEndTest, ScanPlanAndRemoveExactlyWhatIsOffered) {
    const auto environment = testsupport::fixedEnvironment(home.path(), now, "/usr/bin/git");
    const CodingAgentReport report = CodingAgentScanner::scan(CodingAgentCatalog::all(), environment, nullptr, nullptr);

    const std::string dirty = home / ".codex/worktrees/c3d4/app";
    const std::string clean = home / ".codex/worktrees/a1b2/app";
    const std::string workspace = home / "Library/Application Support/Code/User/workspaceStorage/gone1";
    struct Expected {
        std::string id;
        Kind kind;
        Handling::Case handling;
        std::string title;
        std::vector<std::string> members;
    };
    // Follows the order of the report, agent by agent as in the catalogue. The history entry lists
    // s2.jsonl too, although it is 2 days old: the scan shows all sessions, and the retention is
    // applied by the plan. The two worktrees differ in handling alone, review for the clean one
    // and kept for the one with a draft.
    const std::vector<Expected> expected = {
        {"claudeCode.log", Kind::Log, Handling::Case::Suggested, "Logs", {home / ".claude/debug/old.txt"}},
        {"claudeCode.oldVersion", Kind::OldVersion, Handling::Case::Suggested, "Old versions",
         {home / ".local/share/claude/versions/2.0.13"}},
        {"claudeCode.history.6", Kind::History, Handling::Case::Review, "Session history",
         {home / ".claude/projects/app/s1.jsonl", home / ".claude/projects/app/s2.jsonl"}},
        {"codex.cache", Kind::Cache, Handling::Case::Suggested, "Caches", {home / ".codex/cache/blob"}},
        {"codex.worktree." + clean, Kind::Worktree, Handling::Case::Review, "Worktree · a1b2/app", {clean}},
        {"codex.worktree." + dirty, Kind::Worktree, Handling::Case::Kept, "Worktree · c3d4/app", {dirty}},
        {"vscode.workspaces.16", Kind::WorkspaceState, Handling::Case::Review, "State for deleted projects", {workspace}},
    };
    // Ends the test on a different count, since the lines below use fixed positions in the report.
    ASSERT_EQ(report.entries().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& entry = report.entries()[i];
        EXPECT_EQ(entry.id(), expected[i].id);
        EXPECT_EQ(entry.kind(), expected[i].kind) << entry.id();
        EXPECT_EQ(entry.handling().kind(), expected[i].handling) << entry.id();
        EXPECT_EQ(entry.title().en, expected[i].title) << entry.id();
        std::vector<std::string> paths;
        for (const auto& member : entry.members()) paths.push_back(member.path());
        EXPECT_EQ(paths, expected[i].members) << entry.id();
    }
    EXPECT_EQ(report.entries()[1].detail(), (LocalizedText{"2.0.13", "2.0.13"}));
    EXPECT_TRUE(report.entries()[3].requiresAgentStopped());
    // The path of the main repository, not of the worktree, because git has to be told there to
    // forget it.
    EXPECT_EQ(report.entries()[4].repositoryPath(), repo.path());
    EXPECT_EQ(report.entries()[5].handling().reason().en,
              "It has uncommitted or untracked changes, or commits on no branch, so Sorvi leaves it alone.");
    EXPECT_EQ(report.entries()[6].detail()->en, "The editor still keeps state for 1 project folders that no longer exist.");
    // Only the three suggested entries are selected to begin with. Entries for review wait for the
    // user's choice.
    EXPECT_EQ(report.defaultSelection(), (std::set<std::string>{"claudeCode.log", "claudeCode.oldVersion", "codex.cache"}));
    EXPECT_TRUE(report.isGitAvailable());

    using State = CodingAgentReport::Agent::State;
    std::map<std::string, State> states;
    for (const auto& agent : report.agents()) states[agent.id()] = agent.state();
    // The map must match exactly, so agents without data in this home are absent from the report.
    // Codex and VS Code are listed although not installed, because they left data behind.
    EXPECT_EQ(states, (std::map<std::string, State>{{"claudeCode", State::Installed},
                                                    {"codex", State::NotInstalled},
                                                    {"vscode", State::NotInstalled}}));

    // The user takes everything that can be cleaned; the plan checks it against the live state.
    CodingAgentCleanupPlan::LiveSystem live;
    // An empty process folder stands for a system where nothing runs, so an agent open on the test
    // machine can't hold back the plan.
    live.proc = platform::ProcReader(procRoot.path());
    live.gitLocations = {"/usr/bin/git"};
    // All entries are passed, the kept worktree included. It ends up in none of the lists, which
    // is why skipped can be empty below.
    const auto plan = CodingAgentCleanupPlan::makeChecked(report.entries(), 30, now, live);
    EXPECT_EQ(plan.regenerable, (std::vector<std::string>{home / ".claude/debug/old.txt",
                                                          home / ".local/share/claude/versions/2.0.13",
                                                          home / ".codex/cache/blob"}));
    // s2.jsonl has dropped out here: it was in the report but is within the 30 days.
    EXPECT_EQ(plan.toTrash, (std::vector<std::string>{home / ".claude/projects/app/s1.jsonl", clean, workspace}));
    EXPECT_EQ(plan.worktreeRepositories, (std::map<std::string, std::string>{{clean, repo.path()}}));
    EXPECT_TRUE(plan.skipped.empty());

    // A request carries a single destination, so the plan is carried out in two calls, first the
    // permanent deletions and then the moves to the trash.
    const auto removed = remove(plan.regenerable, cleanup::CleanupDestination::Permanent, report);
    EXPECT_EQ(removed.succeededCount, 3);
    const auto trashed = remove(plan.toTrash, cleanup::CleanupDestination::Trash, report);
    EXPECT_EQ(trashed.succeededCount, 3);
    for (const auto& path : plan.regenerable) EXPECT_FALSE(platform::pathExists(path)) << path;
    for (const auto& path : plan.toTrash) EXPECT_FALSE(platform::pathExists(path)) << path;
    // Moving the folder away doesn't remove its record in the repository. This call does, so it
    // comes after the move, and the worktree list below confirms it.
    EXPECT_TRUE(CodingAgentGit::forget(clean, repo.path(), "/usr/bin/git", *environment.runner));

    // Everything else is untouched: the kept worktree with its work, recent data, the current release.
    for (const std::string& kept :
         {home / ".codex/worktrees/c3d4/app/draft.txt", home / ".claude/debug/new.txt",
          home / ".claude/projects/app/s2.jsonl", home / ".claude/projects/app/memory/notes.md",
          home / ".local/share/claude/versions/2.0.14", home / ".claude/settings.json",
          home / "Library/Application Support/Code/User/workspaceStorage/live2/workspace.json"}) {
        EXPECT_TRUE(platform::pathExists(kept)) << kept;
    }
    const std::string worktrees = git.run(repo.path(), {"worktree", "list", "--porcelain"});
    EXPECT_EQ(worktrees.find(clean), std::string::npos);
    // The other worktree must still be registered, so forgetting one may not drop the rest.
    EXPECT_NE(worktrees.find(dirty), std::string::npos);

    // After the cleanup the report no longer holds the removed members.
    std::set<std::string> gone(plan.regenerable.begin(), plan.regenerable.end());
    gone.insert(plan.toTrash.begin(), plan.toTrash.end());
    // Six paths leave the seven entries. Five entries lose their only member and disappear, while
    // the history entry loses s1.jsonl and stays with s2.jsonl, which makes 7 - 5 = 2.
    const auto after = report.removing(gone);
    EXPECT_EQ(after.entries().size(), 2u);  // the unexpired session and the kept worktree
}

TEST_F(CodingAgentEndToEndTest, LiveChecksHoldBackWhatChangedAfterTheScan) {
    const auto environment = testsupport::fixedEnvironment(home.path(), now, "/usr/bin/git");
    const CodingAgentReport report = CodingAgentScanner::scan(CodingAgentCatalog::all(), environment, nullptr, nullptr);
    const std::string clean = home / ".codex/worktrees/a1b2/app";

    // Between scan and cleanup: the old session is written to, the clean worktree gets work,
    // and Codex starts.
    setModified(home / ".claude/projects/app/s1.jsonl", now);
    // The worktree was clean in the scan, so its entry still says review. Only the live git check
    // can notice this file.
    home.writeFile(".codex/worktrees/a1b2/app/late.txt", "new work");
    // Imitates process 321 in the layout of /proc, where exe is a link to the program. The target
    // needn't exist, as it is the link's text that names codex.
    procRoot.makeSymlink("/usr/local/bin/codex", "321/exe");
    // Arguments in cmdline end with a zero byte. The explicit length of 6, five letters and the
    // zero, keeps it, while a string built from the literal alone would stop before it.
    procRoot.writeFile("321/cmdline", std::string("codex\0", 6));

    CodingAgentCleanupPlan::LiveSystem live;
    live.proc = platform::ProcReader(procRoot.path());
    live.gitLocations = {"/usr/bin/git"};
    const auto plan = CodingAgentCleanupPlan::makeChecked(report.entries(), 30, now, live);
    // Of the three paths the first test sends to the trash, only the workspace state is left, as
    // nothing about it changed.
    EXPECT_EQ(plan.toTrash, (std::vector<std::string>{home / "Library/Application Support/Code/User/workspaceStorage/gone1"}));
    // Receipts come in the order of the entries, each with its own reason. Codex is running for
    // both of its entries, yet the worktree is reported for its uncommitted changes and only the
    // cache for the running agent.
    const std::vector<cleanup::CleanupItemReceipt> skipped = {
        {home / ".claude/projects/app/s1.jsonl", cleanup::CleanupItemResult::Skipped, "changed since scan"},
        {home / ".codex/cache/blob", cleanup::CleanupItemResult::Skipped, "agent running"},
        {clean, cleanup::CleanupItemResult::Skipped, "uncommitted changes"},
    };
    EXPECT_EQ(plan.skipped, skipped);
}

}  // namespace
}  // namespace sorvi::codingagents
