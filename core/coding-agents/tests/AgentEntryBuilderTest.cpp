/*
 * Checks how AgentEntryBuilder turns a plan, with measured sizes and dates, into the entries and
 * totals shown for one agent. Each test fills the fixture's plan, sizes and dates, calls build()
 * and compares ids, members, wording and handling. Most paths are plain strings with nothing on
 * disk; a few tests write real files into the temporary home. Ages are counted back from
 * referenceNow(), so the results do not depend on the day the tests run.
 */
#include "core/coding-agents/AgentEntryBuilder.h"

#include <gtest/gtest.h>

#include "core/coding-agents/tests/AgentTestSupport.h"

namespace sorvi::codingagents {
namespace {

using sorvi::testing::TempDir;
using testsupport::daysBefore;
using testsupport::referenceNow;
using Kind = CodingAgentEntry::Kind;
using Removal = CodingAgentRule::Removal;
using WhileRunning = CodingAgentRule::WhileRunning;
using Handling = CodingAgentEntry::Handling;

// Only the kind and the policy for a running agent vary; the other rule fields are the same in
// each test.
CodingAgentRule regenerable(Kind kind, WhileRunning whileRunning) {
    return {CodingAgentRule::Regenerable{"x", kind, Removal::Contents, whileRunning}};
}

// GoogleTest makes a new fixture for each test, so changes to the plan, sizes or dates do not
// carry over. The agent's name differs by language, which shows that each text uses the name in
// its own language.
class AgentEntryBuilderTest : public ::testing::Test {
protected:
    AgentEntryBuilderTest() {
        plan.agent.id = "ag";
        plan.agent.name = {"代理", "Agent"};
    }

    // The first field is the candidate's position, read before the push, so the first call gets 0.
    // Ids such as ag.history.0 and ag.workspaces.2 end in this number, so reordering the add calls
    // in a test changes the expected ids.
    void add(CodingAgentRule rule, std::vector<std::string> paths) {
        plan.candidates.push_back({plan.candidates.size(), std::move(rule), std::move(paths)});
    }

    // Reads the members afresh on each call, so a test can change its inputs and build again.
    CodingAgentResult build() {
        return AgentEntryBuilder::result(plan, {sizes, dates, {}}, environment, processPaths, {},
                                         scan::WalkStart::now());
    }

    // Keeps the entries' order, so comparing the list checks the order as well as the ids.
    std::vector<std::string> ids(const CodingAgentResult& result) {
        std::vector<std::string> out;
        for (const auto& entry : result.entries) out.push_back(entry.id());
        return out;
    }

    // Has to stay above environment: members are initialized in declaration order, and environment
    // is built from this path.
    TempDir home{"entries"};
    CodingAgentEnvironment environment = testsupport::fixedEnvironment(home.path());
    CodingAgentPlan plan;
    FolderMeasure::Sizes sizes;
    FolderMeasure::Dates dates;
    std::vector<std::string> processPaths;
};

// History is added first but comes out last, after the regenerable kinds. The two Cache rules
// merge into one entry, and the Log rule, having no paths, gives none.
TEST_F(AgentEntryBuilderTest, GroupsRegenerableDataByKindInFixedOrder) {
    const Date now = referenceNow();
    // 86,400 seconds is exactly one day and 86,401 one second more, so only the second passes the
    // age limit. Paths without a date pass too: /d/undated is the second download member, and
    // /c1/a is one of the two cache members.
    dates = {{"/d/exact", now - std::chrono::seconds(86'400)},
             {"/d/older", now - std::chrono::seconds(86'401)},
             {"/t/old", daysBefore(now, 3)}};
    add({CodingAgentRule::History{"h/*", CodingAgentHistory::Sessions, {}}}, {"/h/s1"});
    add(regenerable(Kind::Download, WhileRunning::OlderThanADay), {"/d/exact", "/d/older", "/d/undated"});
    add(regenerable(Kind::Cache, WhileRunning::OlderThanADay), {"/c1/a"});
    add(regenerable(Kind::Temporary, WhileRunning::OlderThanADay), {"/t/old"});
    add(regenerable(Kind::Cache, WhileRunning::Skip), {"/c2/b"});
    add(regenerable(Kind::Log, WhileRunning::Skip), {});
    const auto result = build();
    EXPECT_EQ(ids(result), (std::vector<std::string>{"ag.cache", "ag.temporary", "ag.download", "ag.history.0"}));
    const auto& cache = result.entries[0];
    EXPECT_EQ(cache.members().size(), 2u);
    EXPECT_EQ(cache.revealPath(), "/c1");
    // One Skip rule among the merged ones is enough to require a stop. The temporary entry comes
    // from an OlderThanADay rule alone and does not need it.
    EXPECT_TRUE(cache.requiresAgentStopped());
    EXPECT_EQ(cache.handling(), Handling::suggested());
    EXPECT_EQ(cache.title(), (LocalizedText{"缓存", "Caches"}));
    EXPECT_EQ(result.entries[2].members().size(), 2u);  // exactly one day old is left out
    EXPECT_EQ(result.entries[2].members()[0].path(), "/d/older");
    EXPECT_FALSE(result.entries[1].requiresAgentStopped());
    EXPECT_EQ(result.agent.state(), CodingAgentReport::Agent::State::NotInstalled);
}

// While the agent runs, paths under a Skip rule move to a separate inUse entry right after the
// ordinary one of their kind. The remaining cache entry then holds only OlderThanADay data and
// needs no stop. Logs have only Skip data here, so no plain ag.log appears.
TEST_F(AgentEntryBuilderTest, RunningAgentHoldsBackSkipDataWithAStopNotice) {
    plan.running = true;
    add(regenerable(Kind::Cache, WhileRunning::Skip), {"/c/a"});
    add(regenerable(Kind::Cache, WhileRunning::OlderThanADay), {"/c/b"});
    add(regenerable(Kind::Log, WhileRunning::Skip), {"/l/a"});
    const auto result = build();
    EXPECT_EQ(ids(result), (std::vector<std::string>{"ag.cache", "ag.cache.inUse", "ag.log.inUse"}));
    EXPECT_FALSE(result.entries[0].requiresAgentStopped());
    const auto& inUse = result.entries[1];
    EXPECT_TRUE(inUse.requiresAgentStopped());
    EXPECT_EQ(inUse.handling(), Handling::kept({"代理 正在运行，还在用这些文件。退出 代理 后再清理。",
                                                "Agent is running and still uses these files. Quit Agent, then clean them."}));
    EXPECT_EQ(result.agent.state(), CodingAgentReport::Agent::State::Running);
}

TEST_F(AgentEntryBuilderTest, OldVersionsExtensionsWorkspacesAndDatabases) {
    home.writeFile("v/2.0.9/bin", "x");
    home.writeFile("v/2.0.10/bin", "x");
    home.writeFile("v/2.0.11/bin", "x");
    add({CodingAgentRule::Database{"db", CodingAgentDatabase::ChatHistory}}, {"/u/db/state.vscdb"});
    // Versions compare by number: 2.0.11 is the current one and stays out of the entry, although a
    // plain text comparison would put 2.0.9 last.
    add({CodingAgentRule::Versions{"v/*", CodingAgentRule::CurrentVersionNewest{}}},
        {home / "v/2.0.10", home / "v/2.0.11", home / "v/2.0.9"});
    add({CodingAgentRule::OrphanedWorkspaces{"ws"}}, {"/u/ws/a", "/u/ws/b"});
    add({CodingAgentRule::ObsoleteExtensions{"ext", std::nullopt}}, {"/u/ext/p-1.0.0", "/u/ext/p-1.1.0"});
    plan.installed = true;
    const auto result = build();
    // Old versions come first even though the database was added before them. The other ids keep
    // their plan positions 0, 2 and 3, because the versions rule took 1.
    EXPECT_EQ(ids(result), (std::vector<std::string>{"ag.oldVersion", "ag.database.0", "ag.workspaces.2", "ag.extensions.3"}));
    EXPECT_EQ(result.entries[0].detail(), (LocalizedText{"2.0.10、2.0.9", "2.0.10, 2.0.9"}));
    EXPECT_EQ(result.entries[0].revealPath(), home / "v");
    EXPECT_EQ(result.entries[1].handling().reason().en,
              "Agent keeps its conversations in this database, so the database file itself is never moved. Delete "
              "conversations you don't need in Agent, or choose them under Look Inside when this row offers it.");
    EXPECT_EQ(result.entries[1].revealPath(), "/u/db");
    EXPECT_EQ(result.entries[2].detail()->en, "The editor still keeps state for 2 project folders that no longer exist.");
    EXPECT_EQ(result.entries[2].handling(), Handling::review());
    EXPECT_EQ(result.entries[3].detail(), (LocalizedText{"2 个扩展的旧版本，编辑器已经不用了。",
                                                         "Old versions of 2 extensions that the editor no longer uses."}));
    EXPECT_EQ(result.entries[3].handling(), Handling::suggested());
    EXPECT_EQ(result.agent.state(), CodingAgentReport::Agent::State::Installed);
}

// A session's folder and its .jsonl file share a name and take the later of their two dates. For
// s1 that is 2 days rather than 40, on both members, while s2 keeps its own 50. With no date
// known, s3 stays undated instead of getting a default.
TEST_F(AgentEntryBuilderTest, HistorySessionsAgeTogether) {
    const Date now = referenceNow();
    dates = {{"/p/s1.jsonl", daysBefore(now, 40)}, {"/p/s1", daysBefore(now, 2)}, {"/p/s2.jsonl", daysBefore(now, 50)}};
    add({CodingAgentRule::History{"p/*", CodingAgentHistory::Checkpoints, {}}}, {"/p/s1", "/p/s1.jsonl", "/p/s2.jsonl", "/p/s3"});
    const auto result = build();
    ASSERT_EQ(result.entries.size(), 1u);
    const auto& history = result.entries[0];
    EXPECT_EQ(history.title(), title(CodingAgentHistory::Checkpoints));
    EXPECT_EQ(history.detail(), consequence(CodingAgentHistory::Checkpoints));
    EXPECT_EQ(history.revealPath(), "/p");
    const std::vector<CodingAgentEntry::Member> expected = {
        {"/p/s1", 0, daysBefore(now, 2)}, {"/p/s1.jsonl", 0, daysBefore(now, 2)},
        {"/p/s2.jsonl", 0, daysBefore(now, 50)}, {"/p/s3", 0, std::nullopt}};
    EXPECT_EQ(history.members(), expected);
}

TEST_F(AgentEntryBuilderTest, TotalsSubtractForeignRoots) {
    // The inner root lies within /u/a, so its 30 bytes are already counted there: 100 + 7 - 40 =
    // 67.
    plan.roots = {"/u/a", "/u/a/inner", "/u/b"};
    plan.foreignRoots = {"/u/a/other"};
    sizes = {{"/u/a", 100}, {"/u/a/inner", 30}, {"/u/b", 7}, {"/u/a/other", 40}};
    EXPECT_EQ(build().agent.totalBytes(), 67);
    // The foreign size now exceeds the 107 bytes of the roots, and the total stops at 0 instead of
    // going negative.
    plan.foreignRoots = {"/u/a/other", "/u/a/other"};
    sizes["/u/a/other"] = 400;
    EXPECT_EQ(build().agent.totalBytes(), 0);
}

// For a leftover agent the entries come from plan.leftover and the worktree rule, and the
// regenerable cache rule adds none of its own.
TEST_F(AgentEntryBuilderTest, LeftoverAgentShowsLeftoverPersonalAndWorktrees) {
    home.writeFile(".agent/settings.json", "x");
    plan.roots = {home / ".agent", home / ".agent-data"};
    plan.lastUsed = daysBefore(referenceNow(), 45);
    plan.leftover = AgentLeftovers::Leftover{{home / ".agent/cache", home / ".agent/empty"}, {home / ".agent/settings.json"}};
    add({CodingAgentRule::Worktrees{"w/*/*"}}, {home / ".agent/wt/x/app", "/elsewhere/wt/y/app"});
    add(regenerable(Kind::Cache, WhileRunning::Skip), {home / ".agent/cache"});  // not used for a leftover agent
    // Each root is given 63 bytes, so adding up the roots would give 126. The expected total comes
    // from the entries inside them instead: 50 + 4 + 9 = 63. The .agent/empty folder has no size
    // here but still counts as a leftover member.
    sizes = {{home / ".agent/cache", 50}, {home / ".agent/settings.json", 4}, {home / ".agent/wt/x/app", 9},
             {"/elsewhere/wt/y/app", 1000}, {home / ".agent", 63}, {home / ".agent-data", 63}};
    const auto result = build();
    // Worktree ids end in the full path, not a plan position. The / operator binds tighter than +,
    // so the path is joined before the prefix is added.
    EXPECT_EQ(ids(result), (std::vector<std::string>{"ag.leftover", "ag.personal", "ag.worktree." + home / ".agent/wt/x/app",
                                                     "ag.worktree./elsewhere/wt/y/app"}));
    const auto& leftover = result.entries[0];
    EXPECT_EQ(leftover.members().size(), 2u);
    EXPECT_EQ(leftover.revealPath(), home / ".agent");
    EXPECT_TRUE(leftover.requiresAgentStopped());
    EXPECT_EQ(leftover.handling(), Handling::review());
    EXPECT_EQ(leftover.detail(),
              (LocalizedText{"没有找到 代理，这些数据 30 天以上没用过。移到回收站后还能找回。设置、登录信息和技能会留着。",
                             "Agent isn't installed and this data hasn't been used for over 30 days. You can restore it "
                             "from the Trash. Settings, sign-ins and skills stay."}));
    // Worktrees outside the roots get an entry but no share of the total.
    EXPECT_EQ(result.agent.totalBytes(), 50 + 4 + 9);
    EXPECT_EQ(result.agent.lastUsed(), plan.lastUsed);

    // With nothing left to free, the leftover entry disappears, and without personal paths so does
    // ag.personal, which leaves the first worktree in front.
    sizes[home / ".agent/cache"] = 0;
    plan.leftover->personal.clear();
    EXPECT_EQ(ids(build()).front(), "ag.worktree." + home / ".agent/wt/x/app");
}

}  // namespace
}  // namespace sorvi::codingagents
