// The model over the real engine, the host's Trash and deletion and the live clean checks, in a
// temporary home laid out the way Linux keeps coding agents' data: Claude Code (installed, with
// logs, a cache and sessions 3, 40 and 200 days old) and Codex (installed, a cache, and
// worktrees of a real git repository). After the scan one worktree gets uncommitted work, a
// process starts inside another, and Codex starts from its executable in the home. Tasks and settings are in memory.
#include <QTest>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <string>

#include "app/testing/FeatureEndToEnd.h"
#include "core/cleanup/CleanupHistory.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/coding-agents/tests/AgentTestSupport.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "engine/LiveEngineDependencies.h"
#include "engine/SorviEngine.h"
#include "platform/HomeLayout.h"
#include "platform/Trash.h"
#include "core/coding-agents/CodingAgentCleanupPlan.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/scan-model/SystemMessageText.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/StoppableShare.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/WaitUntil.h"
#include "plugin-host/HostScanning.h"
#include "plugin-host/HostTrash.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/coding-agents/CodingAgentsPlugin.h"
#include "plugins/coding-agents/host/CodingAgentsRegistration.h"

namespace sorvi::codingagentsfeature {
namespace {

namespace fs = std::filesystem;
using sorvi::testing::automation::FixtureHome;
using sorvi::testing::automation::describeTree;
using sorvi::testing::automation::isAtOrBelow;

// A program started from a path, stopped and reaped when the object goes.
class Started {
public:
    // The child only calls chdir, execl and _exit after the fork, so it never runs the test's own
    // cleanup or exit handlers. The folder change comes before the exec, so the program's working
    // directory is `workingDirectory` from its first instruction. Both programs started here are
    // sleep binaries, so "120" makes them end by themselves after two minutes. A failed fork
    // leaves -1 in `m_pid`.
    Started(const std::string& program, const std::string& workingDirectory) : m_program(program) {
        m_pid = ::fork();
        if (m_pid == 0) {
            if (::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
            ::execl(program.c_str(), program.c_str(), "120", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Started() {
        // The guard matters for a failed fork: kill with -1 would signal every process this user
        // may signal, and with 0 the test's own process group.
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    // A copy would kill and reap the same pid a second time, when the system may already have
    // given it to another process.
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    // Whether the child runs the program now (until the exec it is a copy of this test).
    [[nodiscard]] bool runsProgram() const {
        // The kernel separates the arguments in cmdline with NUL bytes. The constructor passes the
        // path as argument zero, so the text before the first NUL equals `m_program` once the exec
        // has happened. An empty read compares unequal and counts as not running.
        const std::string commandLine = sorvi::testing::readFileText("/proc/" + std::to_string(m_pid) + "/cmdline");
        return commandLine.substr(0, commandLine.find('\0')) == m_program;
    }

private:
    pid_t m_pid = -1;
    std::string m_program;
};

std::string runGit(const codingagents::testsupport::GitFixture& git, const std::string& folder,
                   std::vector<std::string> arguments) {
    return git.run(folder, std::move(arguments));
}

// Builds the home, the repository and the services in its constructor, so a test starts with
// everything on disk and `context` ready for a model. The engine and the host's Trash get the same
// Trash object, layout and plan store folder, so both act on one state below the temporary home.
struct RealHost {
    RealHost() {
        const std::string home = fixture.home();
        const Date now = std::chrono::system_clock::now();
        // The age is set after the write, because writing would put the modification time back to
        // now.
        const auto file = [&](const std::string& relative, double daysOld, std::size_t bytes) {
            fixture.writeFile("home/" + relative, "data", bytes);
            codingagents::testsupport::setModified(home + "/" + relative, codingagents::testsupport::daysBefore(now, daysOld));
        };
        fixture.makeDir("home/.local/bin");
        // Claude Code.
        fixture.writeFile("home/.local/share/claude/versions/2.0.14", "release", 30000);
        // The command in .local/bin is a link to the versioned release file. The link's target is
        // an absolute path, while the link itself is named relative to the fixture.
        fixture.makeSymlink(home + "/.local/share/claude/versions/2.0.14", "home/.local/bin/claude");
        file(".claude/debug/old.txt", 3, 5000);
        file(".claude/statsig/cache.json", 2, 3000);
        // The three ages lie on both sides of the limit for old sessions: the test expects the
        // ones of 40 and 200 days to go and the one of 3 days to stay.
        file(".claude/projects/app/recent.jsonl", 3, 8000);
        file(".claude/projects/app/older.jsonl", 40, 8000);
        file(".claude/projects/app/oldest.jsonl", 200, 8000);
        // No entry is looked up for the settings file. It is there so that the tree comparison at
        // the end of the test would show a clean that touched it.
        file(".claude/settings.json", 1, 100);
        // Codex: its executable is a copy of sleep, its cache, three worktrees of one repository.
        fs::copy_file("/bin/sleep", home + "/.local/bin/codex");
        file(".codex/cache/blob", 0, 12000);
        git.makeRepository(fixture / "repos/app", fixture.root(), "repos/app");
        for (const std::string name : {"clean", "dirty", "busy"}) {
            // Each worktree gets a new branch named after it, since git refuses by default to
            // check out one branch in two worktrees. For "clean" the folder is
            // .codex/worktrees/clean/app, and git creates the missing parent folders.
            runGit(git, fixture / "repos/app", {"worktree", "add", "-q", "-b", name, worktree(name)});
        }

        const std::string dataHome = home + "/.local/share";
        platform::FreedesktopTrashOptions trashOptions;
        // With the data folder inside the temporary home, trashed items land there and not in the
        // Trash of the user who runs the test.
        trashOptions.dataHome = dataHome;
        trashOptions.uid = ::getuid();
        auto trash = std::make_shared<platform::FreedesktopTrash>(trashOptions);
        auto layout = std::make_shared<const platform::HomeLayout>(platform::HomeLayout::forHome(home));
        engine::LiveEngineEnvironment environment;
        environment.home = home;
        environment.planStoreRoot = dataHome + "/Sorvi/CleanupPlans";
        environment.trash = trash;
        environment.layout = layout;
        engineInstance = std::make_shared<engine::SorviEngine>(engine::SorviEngineConfiguration(2, 2.0),
                                                               engine::liveEngineDependencies(environment));
        pluginhost::HostTrashEnvironment trashEnvironment;
        trashEnvironment.home = home;
        // The same folder as the engine's `planStoreRoot` above; change both together.
        trashEnvironment.planStore = std::make_shared<cleanup::CleanupPlanStore>(dataHome + "/Sorvi/CleanupPlans");
        trashEnvironment.trash = trash;
        trashEnvironment.layout = layout;
        auto history = std::make_shared<cleanup::CleanupHistoryStore>(
            cleanup::CleanupHistoryStore::defaultFileURL(dataHome + "/Sorvi"));
        auto hostTrash = std::make_shared<pluginhost::HostTrash>(CodingAgentsPlugin::metadata().id, history,
                                                                 trashEnvironment, nullptr, nullptr);
        // Starts from the fake services and replaces just Trash, deletion and engine; whatever
        // else the plugin asks for is still answered by the fake.
        pluginkit::PluginServices services = fake.services();
        services.trash = hostTrash;
        // One object serves both roads, so permanent deletions and moves to the Trash share the
        // same history and plan store.
        services.deletion = hostTrash;
        services.engine = std::make_shared<pluginhost::HostScanning>(engineInstance);
        context = std::make_shared<pluginkit::PluginContext>(CodingAgentsPlugin::metadata(), std::move(services));
        // This setting is static, not part of the object, so it outlives the constructor and
        // reaches every user of the worker client in this process. The destructor takes it back.
        workerclient::NativeWorkerClient::useWorkerForBenchmarks(sorvi::testing::buildPath(SORVI_WORKER));
    }
    ~RealHost() { workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt); }

    [[nodiscard]] std::string worktree(const std::string& name) const {
        return fixture.home() + "/.codex/worktrees/" + name + "/app";
    }

    // Members are built in this order and destroyed in reverse. `git` needs the path of
    // `gitConfig`, and the engine and the context are released before the temporary folders they
    // work on.
    FixtureHome fixture{"sorvi-coding-agents-host"};
    sorvi::testing::TempDir gitConfig{"sorvi-coding-agents-git"};
    codingagents::testsupport::GitFixture git{gitConfig.path()};
    pluginkit::FakePluginContext fake{CodingAgentsPlugin::metadata()};
    std::shared_ptr<engine::SorviEngine> engineInstance;
    std::shared_ptr<pluginkit::PluginContext> context;
};

// $HOME for the length of a test (the live checks read the process names' layout from it).
class HomeVariable {
public:
    // Saves the old value before overwriting it; the destructor puts it back even when an ASSERT
    // leaves the test early.
    explicit HomeVariable(const std::string& home) : m_before(qgetenv("HOME")) { qputenv("HOME", home.c_str()); }
    ~HomeVariable() { qputenv("HOME", m_before); }
    HomeVariable(const HomeVariable&) = delete;
    HomeVariable& operator=(const HomeVariable&) = delete;

private:
    QByteArray m_before;
};

// Gives the first entry of that agent and kind with at least one member at or below `under`, or
// null when there is none. The pointer leads into `report` and is valid only as long as the report
// is.
const CodingAgentEntry* entryAt(const CodingAgentReport& report, std::string_view agent, CodingAgentEntry::Kind kind,
                                const std::string& under) {
    for (const auto& entry : report.entries()) {
        if (entry.agentID() != agent || entry.kind() != kind) continue;
        for (const auto& member : entry.members()) {
            if (isAtOrBelow(member.path(), under)) return &entry;
        }
    }
    return nullptr;
}

// All seven entries are chosen, including those that must stay, so whatever survives does so
// because the clean itself held it back and not because it was left unselected.
TEST(CodingAgentsOnTheRealHost, CleansByMethodSkipsWhatMustStayAndLeavesEverythingElse) {
    RealHost h;
    const std::string home = h.fixture.home();
    const std::string temporary = fs::temp_directory_path().string();
    // The clean below deletes for good, so the test ends here, before any scan, if the home is not
    // under the temporary folder.
    ASSERT_TRUE(isAtOrBelow(home, temporary)) << "refusing to run on a home outside " << temporary << ": " << home;
    // Declared before the model, so HOME goes back to its old value only after the model is
    // destroyed.
    HomeVariable homeVariable(home);

    CodingAgentsModel model(h.context, features::codingAgentsLiveChecks());
    auto scanned = model.runScan();
    // qWaitFor keeps the Qt event loop running while it waits, so work queued to this thread can
    // finish; a plain blocking wait would stop it. The limit is 120000 ms, two minutes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanned.isFinished(); }, 120000));
    ASSERT_TRUE(model.report());
    // A reference into the model, and the entry pointers below lead into it as well. They are read
    // only before the clean.
    const CodingAgentReport& report = *model.report();
    using Kind = CodingAgentEntry::Kind;
    const auto* logs = entryAt(report, "claudeCode", Kind::Log, home + "/.claude/debug");
    const auto* cache = entryAt(report, "claudeCode", Kind::Cache, home + "/.claude/statsig");
    const auto* sessions = entryAt(report, "claudeCode", Kind::History, home + "/.claude/projects");
    const auto* codexCache = entryAt(report, "codex", Kind::Cache, home + "/.codex/cache");
    const auto* clean = entryAt(report, "codex", Kind::Worktree, h.worktree("clean"));
    const auto* dirty = entryAt(report, "codex", Kind::Worktree, h.worktree("dirty"));
    const auto* busy = entryAt(report, "codex", Kind::Worktree, h.worktree("busy"));
    // A missing entry ends the test here, before its null pointer is used for the ids in the next
    // loop.
    for (const auto* found : {logs, cache, sessions, codexCache, clean, dirty, busy}) ASSERT_NE(found, nullptr);
    std::set<std::string> chosen;
    // The ids are collected in a set of their own, so the clean's selection does not depend on the
    // pointers.
    for (const auto* found : {logs, cache, sessions, codexCache, clean, dirty, busy}) chosen.insert(found->id());

    // After the scan: work appears in one worktree, Codex starts from its own executable and a
    // process works inside the busy worktree.
    h.fixture.writeFile("home/.codex/worktrees/dirty/app/draft.txt", "uncommitted work");
    // Both processes live until the end of the test. As later locals they are killed before the
    // model and the fixture go, so none still works in a folder that is being removed.
    const Started codexRunning(home + "/.local/bin/codex", home);
    const Started working("/bin/sleep", h.worktree("busy"));
    // Until its exec, a child still shows this test's command line and program, so a clean started
    // too early could miss Codex or the sleep process.
    ASSERT_TRUE(QTest::qWaitFor([&] { return codexRunning.runsProgram() && working.runsProgram(); }, 30000))
        << "both are in the process table";

    // Taken after the draft was written, so the draft counts as existing content that the clean
    // has to keep.
    const auto before = describeTree(h.fixture.path());
    auto cleaned = model.runClean(chosen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cleaned.isFinished(); }, 120000));

    std::map<std::string, std::pair<cleanup::CleanupItemResult, std::string>> results;
    for (const auto& receipt : model.receipts()) {
        // Keyed by path over all receipts, with an empty text where an item has no reason. A path
        // that was never reported therefore also reads as an empty reason, which cannot match a
        // check such as "agent running".
        for (const auto& item : receipt.itemReceipts) results[item.path] = {item.result, item.reason.value_or("")};
    }
    using cleanup::CleanupItemResult;
    const std::string older = home + "/.claude/projects/app/older.jsonl";
    const std::string oldest = home + "/.claude/projects/app/oldest.jsonl";
    // Suggested data deleted permanently (the default method): gone, and not in the Trash.
    for (const auto& path : {home + "/.claude/debug/old.txt", home + "/.claude/statsig/cache.json"}) {
        // symlink_status does not follow links, so even a dangling link left at the path would
        // count as still there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
        EXPECT_EQ(results[path].first, CleanupItemResult::Succeeded) << path;
    }
    // Codex runs: its cache stays.
    EXPECT_EQ(results[home + "/.codex/cache/blob"], std::make_pair(CleanupItemResult::Skipped, std::string("agent running")));
    EXPECT_TRUE(fs::exists(home + "/.codex/cache/blob"));
    // Review data in the Trash: the two old sessions and the clean worktree, nothing else.
    EXPECT_EQ(h.fixture.trashList(), (std::set<std::string>{older, oldest, h.worktree("clean")}));
    EXPECT_EQ(results[h.worktree("dirty")], std::make_pair(CleanupItemResult::Skipped, std::string("uncommitted changes")));
    EXPECT_EQ(results[h.worktree("busy")], std::make_pair(CleanupItemResult::Skipped, std::string("in use")));
    // Moving a worktree's folder away does not make git forget it; the entry stays in this list
    // until it is removed or pruned. Its absence shows that the clean also unregistered it, while
    // the dirty one must still be listed.
    const std::string worktrees = runGit(h.git, h.fixture / "repos/app", {"worktree", "list", "--porcelain"});
    EXPECT_EQ(worktrees.find(h.worktree("clean")), std::string::npos) << worktrees;
    EXPECT_NE(worktrees.find(h.worktree("dirty")), std::string::npos) << worktrees;
    EXPECT_GT(model.lastCleanedBytes(), 0);

    // Everything else keeps its content; git's own records of the forgotten worktree may change.
    const auto removed = [&](const std::string& path) {
        // The sessions are single files and match by exact path; the worktree is a whole folder,
        // so everything below it may disappear too.
        return path == older || path == oldest || isAtOrBelow(path, h.worktree("clean")) ||
               isAtOrBelow(path, home + "/.claude/debug/old.txt") || isAtOrBelow(path, home + "/.claude/statsig/cache.json");
    };
    // Git keeps the record of a linked worktree inside the main repository's .git, so
    // unregistering "clean" changes files there. This check gets paths relative to the fixture,
    // unlike `removed`, which compares full ones.
    const auto gitRecords = [](const std::string& relative) { return isAtOrBelow(relative, "repos/app/.git"); };
    const auto changes = h.fixture.unexpectedChanges(before, describeTree(h.fixture.path()), removed, gitRecords);
    EXPECT_TRUE(changes.empty()) << ::testing::PrintToString(changes);
}


// One project's transcripts on a share that stopped answering beside local ones: Coding Agents'
// clean (its live checks, the host's Trash road) moves the local ones within the bound and tells
// the one on the share "the disk did not answer", in both languages; the clean's cancel is
// answered while a transcript waits for the share; the share's transcript is there once it
// answers again.
TEST(CodingAgentsOnTheRealHost, ATranscriptOnAStoppedShareHoldsUpNoOtherAndTheCleanStaysCancellable) {
    FixtureHome fixture{"sorvi-coding-agents-share"};
    const std::string home = fixture.home();
    const std::string projects = home + "/.claude/projects";
    fixture.writeFile("home/.claude/projects/app/a.jsonl", "a", 100);
    fixture.writeFile("home/.claude/projects/app/b.jsonl", "b", 100);
    fixture.writeFile("home/.claude/projects/app/c.jsonl", "c", 100);
    fixture.writeFile("source/s.jsonl", "s", 100);
    fixture.writeFile("source/t.jsonl", "t", 100);
    // The folder must exist beforehand, as it is the point where the share is mounted.
    fixture.makeDir("home/.claude/projects/shared");
    fixture.makeDir("home/.local/share");
    // Runs in a child process because entering a mount namespace changes the whole process, and
    // the other tests should keep theirs. The returned text is the outcome: empty when everything
    // held, "SKIP:" with a cause when the machine cannot mount the share, otherwise what went
    // wrong.
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
        if (!sorvi::testing::actsAsRoot()) return "SKIP:" + sorvi::testing::needsRoot("to mount a FUSE share");
        // Must come before the mount, so that the share is seen only inside this child.
        if (std::string isolated = sorvi::testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        sorvi::testing::StoppableShare share(fixture / "source", projects + "/shared");
        if (!share.unavailable().empty()) return "SKIP:" + share.unavailable();
        const Date now = std::chrono::system_clock::now();
        // Sets the age and reads the file's identity from disk, so each member has to be made
        // while the share still answers. At 200 days every transcript is well past the 30 days
        // given to the clean. If the inspection finds nothing, the member carries no identity.
        const auto member = [&](const std::string& path) {
            codingagents::testsupport::setModified(path, codingagents::testsupport::daysBefore(now, 200));
            auto seen = scan::ScanItemInspector::inspect(path, std::nullopt, scan::ScanItemSource::codingAgentCleanup(),
                                                         std::nullopt, scan::DeletionDisposition::notEvaluated(),
                                                         scan::DeletionRisk::Review);
            return CodingAgentEntry::Member(path, 100, codingagents::testsupport::daysBefore(now, 200),
                                            seen ? seen->objectIdentity() : std::nullopt);
        };
        const auto historyOf = [&](std::vector<CodingAgentEntry::Member> members) {
            return CodingAgentEntry("claude-history", "claudeCode", CodingAgentEntry::Kind::History,
                                    {"会话记录", "Session history"}, std::nullopt, std::move(members), projects,
                                    CodingAgentEntry::Handling::review(), std::nullopt, false);
        };
        const std::string shared = projects + "/shared/s.jsonl";
        const std::string sharedToo = projects + "/shared/t.jsonl";
        // The transcript on the share stands between two local ones, so `b.jsonl` shows that items
        // after the waiting one are still handled.
        const CodingAgentEntry first = historyOf({member(projects + "/app/a.jsonl"), member(shared), member(projects + "/app/b.jsonl")});
        // Here the share's transcript comes first. The cancel arrives while it waits, so `c.jsonl`
        // behind it must not be moved any more.
        const CodingAgentEntry second = historyOf({member(sharedToo), member(projects + "/app/c.jsonl")});
        const CodingAgentReport report({}, {first, second}, now, true);

        platform::FreedesktopTrashOptions trashOptions;
        trashOptions.dataHome = home + "/.local/share";
        trashOptions.uid = ::getuid();
        pluginhost::HostTrashEnvironment environment;
        environment.home = home;
        environment.planStore = std::make_shared<cleanup::CleanupPlanStore>(home + "/.local/share/Sorvi/CleanupPlans");
        environment.trash = std::make_shared<platform::FreedesktopTrash>(trashOptions);
        environment.layout = std::make_shared<const platform::HomeLayout>(platform::HomeLayout::forHome(home));
        auto history = std::make_shared<cleanup::CleanupHistoryStore>(
            cleanup::CleanupHistoryStore::defaultFileURL(home + "/.local/share/Sorvi"));
        // Collects the failed checks as text, so one run reports them all together.
        std::string failures;
        // One clean of `entry`, each wait for a disk bounded by `deadline`, stopped by `stop`.
        const auto clean = [&](const CodingAgentEntry& entry, std::chrono::milliseconds deadline,
                               const std::atomic<bool>& stop) {
            // The same deadline goes to the host's Trash here and to the live checks below, since
            // either may have to wait for the disk.
            pluginhost::HostTrashEnvironment bounded = environment;
            bounded.placeAnswerDeadline = deadline;
            auto hostTrash = std::make_shared<pluginhost::HostTrash>(CodingAgentsPlugin::metadata().id, history, bounded,
                                                                     nullptr, nullptr);
            CleanServices services;
            services.plan = [&, deadline](const std::vector<CodingAgentEntry>& entries, std::int64_t days, Date at,
                                          const CleanStop& stopping) {
                codingagents::CodingAgentCleanupPlan::LiveSystem system;
                system.layout = platform::HomeLayout::forHome(home);
                system.placeAnswerDeadline = deadline;
                // Hands the stop on to the checks, so a cancel can reach them while they wait and
                // not only between two steps.
                system.stopRequested = stopping;
                auto checked = codingagents::CodingAgentCleanupPlan::makeChecked(entries, days, at, system);
                return CleanPlan{checked.regenerable, checked.toTrash, checked.worktreeRepositories, checked.skipped};
            };
            services.moveToTrash = [hostTrash](const TrashRequest& request) -> PluginResult<CleanupExecutionReceipt> {
                return hostTrash->removeNow(request, CleanupDestination::Trash);
            };
            services.stop = [&stop] { return stop.load(); };
            // The future of std::async blocks in its destructor until the task ends. Every early
            // return below must therefore let the share answer first, or the child would hang
            // instead of reporting.
            return std::async(std::launch::async, [&, entry, services] {
                return runClean({entry}, 30, now, itemIndex(report, 30), CleanupDestination::Trash, services, true);
            });
        };
        const auto reasons = [](const CleanRun& run) {
            std::map<std::string, std::pair<cleanup::CleanupItemResult, std::string>> out;
            for (const auto& receipt : run.receipts) {
                for (const auto& item : receipt.itemReceipts) out[item.path] = {item.result, item.reason.value_or("")};
            }
            return out;
        };

        // Only now, after the mount and after all members were inspected; either would hang on a
        // stopped share.
        share.stop();
        const std::atomic<bool> never{false};
        // A wait gives up after 300 ms while the whole clean has 20 seconds, room for more than
        // sixty such waits in a row. Passing the limit therefore means a wait without a bound, not
        // a slow machine.
        auto running = clean(first, std::chrono::milliseconds(300), never);
        if (running.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            share.resume();  // lets the waiting call end, so that the wait below ends too
            (void)running.wait_for(std::chrono::seconds(60));
            return "the clean waited on the stopped share";
        }
        auto told = reasons(running.get());
        for (const std::string& local : {projects + "/app/a.jsonl", projects + "/app/b.jsonl"}) {
            // The receipt and the disk must agree: reported as succeeded, and nothing left at the
            // old path.
            if (told[local].first != cleanup::CleanupItemResult::Succeeded || fs::exists(fs::symlink_status(local))) {
                failures += local + " did not go (" + told[local].second + "); ";
            }
        }
        if (told[shared] != std::make_pair(cleanup::CleanupItemResult::Skipped, std::string("the disk did not answer"))) {
            failures += "the transcript on the share is told \"" + told[shared].second + "\"; ";
        }
        // The receipt keeps the reason as English text, and the Chinese wording is looked up from
        // exactly that text. A changed reason would lose its translation as well.
        if (scan::SystemMessageText::in(told[shared].second, scan::AppResolvedLanguage::Chinese) != "磁盘没有响应") {
            failures += "its cause in Chinese is not told; ";
        }

        // A cancel while a transcript waits for the share is answered at once.
        std::atomic<bool> cancelled{false};
        // With ten minutes per wait the deadline cannot end this clean within the 20 seconds
        // allowed below, so a timely end is owed to the cancel.
        auto cancelling = clean(second, std::chrono::minutes(10), cancelled);
        // Waits until a request really hangs on the share; a cancel before that would prove
        // nothing about a blocked clean. A negative count skips this step.
        if (share.waitingRequests() >= 0 && !sorvi::testing::waitUntil([&] { return share.waitingRequests() > 0; })) {
            failures += "the clean never asked the share; ";
        }
        cancelled = true;
        if (cancelling.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            share.resume();
            (void)cancelling.wait_for(std::chrono::seconds(60));
            return failures + "the cancel was not answered while a transcript waited on the share";
        }
        told = reasons(cancelling.get());
        if (told[sharedToo].first != cleanup::CleanupItemResult::Skipped) failures += "the cancelled transcript did not stay; ";
        // Has to come before the checks below, because asking whether a file exists on the stopped
        // share would block.
        share.resume();
        // Both transcripts on the share and the local one behind the cancelled item must still be
        // in place.
        for (const std::string& kept : {shared, sharedToo, projects + "/app/c.jsonl"}) {
            if (!fs::exists(kept)) failures += kept + " is gone; ";
        }
        return failures;
    });
    // Back in the parent process, this turns the child's text into the result of the test.
    SORVI_EXPECT_CHILD_HELD(outcome);
}

}  // namespace
}  // namespace sorvi::codingagentsfeature
