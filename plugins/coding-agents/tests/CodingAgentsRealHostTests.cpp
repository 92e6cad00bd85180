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

#include <filesystem>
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
#include "platform/testing/BuildPath.h"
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
    Started(const std::string& program, const std::string& workingDirectory) : m_program(program) {
        m_pid = ::fork();
        if (m_pid == 0) {
            if (::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
            ::execl(program.c_str(), program.c_str(), "120", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Started() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    // Whether the child runs the program now (until the exec it is a copy of this test).
    [[nodiscard]] bool runsProgram() const {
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

struct RealHost {
    RealHost() {
        const std::string home = fixture.home();
        const Date now = std::chrono::system_clock::now();
        const auto file = [&](const std::string& relative, double daysOld, std::size_t bytes) {
            fixture.writeFile("home/" + relative, "data", bytes);
            codingagents::testsupport::setModified(home + "/" + relative, codingagents::testsupport::daysBefore(now, daysOld));
        };
        fixture.makeDir("home/.local/bin");
        // Claude Code.
        fixture.writeFile("home/.local/share/claude/versions/2.0.14", "release", 30000);
        fixture.makeSymlink(home + "/.local/share/claude/versions/2.0.14", "home/.local/bin/claude");
        file(".claude/debug/old.txt", 3, 5000);
        file(".claude/statsig/cache.json", 2, 3000);
        file(".claude/projects/app/recent.jsonl", 3, 8000);
        file(".claude/projects/app/older.jsonl", 40, 8000);
        file(".claude/projects/app/oldest.jsonl", 200, 8000);
        file(".claude/settings.json", 1, 100);
        // Codex: its executable is a copy of sleep, its cache, three worktrees of one repository.
        fs::copy_file("/bin/sleep", home + "/.local/bin/codex");
        file(".codex/cache/blob", 0, 12000);
        git.makeRepository(fixture / "repos/app", fixture.root(), "repos/app");
        for (const std::string name : {"clean", "dirty", "busy"}) {
            runGit(git, fixture / "repos/app", {"worktree", "add", "-q", "-b", name, worktree(name)});
        }

        const std::string dataHome = home + "/.local/share";
        platform::FreedesktopTrashOptions trashOptions;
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
        trashEnvironment.planStore = std::make_shared<cleanup::CleanupPlanStore>(dataHome + "/Sorvi/CleanupPlans");
        trashEnvironment.trash = trash;
        trashEnvironment.layout = layout;
        auto history = std::make_shared<cleanup::CleanupHistoryStore>(
            cleanup::CleanupHistoryStore::defaultFileURL(dataHome + "/Sorvi"));
        auto hostTrash = std::make_shared<pluginhost::HostTrash>(CodingAgentsPlugin::metadata().id, history,
                                                                 trashEnvironment, nullptr, nullptr);
        pluginkit::PluginServices services = fake.services();
        services.trash = hostTrash;
        services.deletion = hostTrash;
        services.engine = std::make_shared<pluginhost::HostScanning>(engineInstance);
        context = std::make_shared<pluginkit::PluginContext>(CodingAgentsPlugin::metadata(), std::move(services));
        workerclient::NativeWorkerClient::useWorkerForBenchmarks(sorvi::testing::buildPath(SORVI_WORKER));
    }
    ~RealHost() { workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt); }

    [[nodiscard]] std::string worktree(const std::string& name) const {
        return fixture.home() + "/.codex/worktrees/" + name + "/app";
    }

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
    explicit HomeVariable(const std::string& home) : m_before(qgetenv("HOME")) { qputenv("HOME", home.c_str()); }
    ~HomeVariable() { qputenv("HOME", m_before); }
    HomeVariable(const HomeVariable&) = delete;
    HomeVariable& operator=(const HomeVariable&) = delete;

private:
    QByteArray m_before;
};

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

TEST(CodingAgentsOnTheRealHost, CleansByMethodSkipsWhatMustStayAndLeavesEverythingElse) {
    RealHost h;
    const std::string home = h.fixture.home();
    const std::string temporary = fs::temp_directory_path().string();
    ASSERT_TRUE(isAtOrBelow(home, temporary)) << "refusing to run on a home outside " << temporary << ": " << home;
    HomeVariable homeVariable(home);

    CodingAgentsModel model(h.context, features::codingAgentsLiveChecks());
    auto scanned = model.runScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanned.isFinished(); }, 120000));
    ASSERT_TRUE(model.report());
    const CodingAgentReport& report = *model.report();
    using Kind = CodingAgentEntry::Kind;
    const auto* logs = entryAt(report, "claudeCode", Kind::Log, home + "/.claude/debug");
    const auto* cache = entryAt(report, "claudeCode", Kind::Cache, home + "/.claude/statsig");
    const auto* sessions = entryAt(report, "claudeCode", Kind::History, home + "/.claude/projects");
    const auto* codexCache = entryAt(report, "codex", Kind::Cache, home + "/.codex/cache");
    const auto* clean = entryAt(report, "codex", Kind::Worktree, h.worktree("clean"));
    const auto* dirty = entryAt(report, "codex", Kind::Worktree, h.worktree("dirty"));
    const auto* busy = entryAt(report, "codex", Kind::Worktree, h.worktree("busy"));
    for (const auto* found : {logs, cache, sessions, codexCache, clean, dirty, busy}) ASSERT_NE(found, nullptr);
    std::set<std::string> chosen;
    for (const auto* found : {logs, cache, sessions, codexCache, clean, dirty, busy}) chosen.insert(found->id());

    // After the scan: work appears in one worktree, Codex starts from its own executable and a
    // process works inside the busy worktree.
    h.fixture.writeFile("home/.codex/worktrees/dirty/app/draft.txt", "uncommitted work");
    const Started codexRunning(home + "/.local/bin/codex", home);
    const Started working("/bin/sleep", h.worktree("busy"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return codexRunning.runsProgram() && working.runsProgram(); }, 30000))
        << "both are in the process table";

    const auto before = describeTree(h.fixture.path());
    auto cleaned = model.runClean(chosen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cleaned.isFinished(); }, 120000));

    std::map<std::string, std::pair<cleanup::CleanupItemResult, std::string>> results;
    for (const auto& receipt : model.receipts()) {
        for (const auto& item : receipt.itemReceipts) results[item.path] = {item.result, item.reason.value_or("")};
    }
    using cleanup::CleanupItemResult;
    const std::string older = home + "/.claude/projects/app/older.jsonl";
    const std::string oldest = home + "/.claude/projects/app/oldest.jsonl";
    // Suggested data deleted permanently (the default method): gone, and not in the Trash.
    for (const auto& path : {home + "/.claude/debug/old.txt", home + "/.claude/statsig/cache.json"}) {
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
    const std::string worktrees = runGit(h.git, h.fixture / "repos/app", {"worktree", "list", "--porcelain"});
    EXPECT_EQ(worktrees.find(h.worktree("clean")), std::string::npos) << worktrees;
    EXPECT_NE(worktrees.find(h.worktree("dirty")), std::string::npos) << worktrees;
    EXPECT_GT(model.lastCleanedBytes(), 0);

    // Everything else keeps its content; git's own records of the forgotten worktree may change.
    const auto removed = [&](const std::string& path) {
        return path == older || path == oldest || isAtOrBelow(path, h.worktree("clean")) ||
               isAtOrBelow(path, home + "/.claude/debug/old.txt") || isAtOrBelow(path, home + "/.claude/statsig/cache.json");
    };
    const auto gitRecords = [](const std::string& relative) { return isAtOrBelow(relative, "repos/app/.git"); };
    const auto changes = h.fixture.unexpectedChanges(before, describeTree(h.fixture.path()), removed, gitRecords);
    EXPECT_TRUE(changes.empty()) << ::testing::PrintToString(changes);
}

}  // namespace
}  // namespace sorvi::codingagentsfeature
