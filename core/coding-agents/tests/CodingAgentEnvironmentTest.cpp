#include "core/coding-agents/CodingAgentEnvironment.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/coding-agents/CodingAgentCatalog.h"
#include "platform/ProcReader.h"
#include "platform/testing/TempDir.h"

namespace sorvi::codingagents {
namespace {

using sorvi::testing::TempDir;

TEST(CodingAgentEnvironmentTest, ProcessStringsComeFromExecutableAndFirstTwoArguments) {
    TempDir proc("agent-proc");
    proc.makeSymlink("/usr/bin/node", "12/exe");
    proc.writeFile("12/cmdline", std::string("node\0/Users/a/.npm-global/bin/agentcli\0--flag\0", 45));
    proc.writeFile("13/cmdline", std::string("\0\0", 2));
    proc.makeSymlink("/work/project", "12/cwd");
    proc.makeSymlink("/", "13/cwd");
    proc.writeFile("0/cmdline", std::string("swapper\0", 8));
    EXPECT_EQ(CodingAgentEnvironment::runningProcessPaths(platform::ProcReader(proc.path())),
              (std::vector<std::string>{"/usr/bin/node", "node", "/Users/a/.npm-global/bin/agentcli"}));
    EXPECT_EQ(CodingAgentEnvironment::runningWorkingDirectories(platform::ProcReader(proc.path())),
              (std::vector<std::string>{"/work/project"}));
}

TEST(CodingAgentEnvironmentTest, AgentsRunByProcessNameOrApplicationBundle) {
    CodingAgent cli;
    cli.id = "cli";
    cli.processNames = {"agentcli"};
    CodingAgent editor;
    editor.id = "editor";
    editor.appNames = {"Editor.app"};
    const std::vector<CodingAgent> catalog = {cli, editor};
    EXPECT_EQ(runningAgents(catalog, {"/Users/a/.npm-global/bin/agentcli"}), (std::set<std::string>{"cli"}));
    EXPECT_EQ(runningAgents(catalog, {"/opt/agentcli/"}), (std::set<std::string>{"cli"}));
    EXPECT_TRUE(runningAgents(catalog, {"/bin/agentcli-watch", "/Applications/Editor.app", "AgentCLI"}).empty());
    EXPECT_EQ(runningAgents(catalog, {"/Applications/Editor.app/Contents/MacOS/Editor"}), (std::set<std::string>{"editor"}));
    EXPECT_EQ(runningAgents(CodingAgentCatalog::all(), {"/home/u/.local/share/claude/versions/2.0.14"}).size(), 0u);
    EXPECT_EQ(runningAgents(CodingAgentCatalog::all(), {"/home/u/.local/bin/claude"}), (std::set<std::string>{"claudeCode"}));
}

TEST(CodingAgentEnvironmentTest, PathInUseComparesResolvedFolders) {
    TempDir dir("agent-in-use");
    dir.makeDir("real/b");
    dir.makeSymlink(dir / "real", "link");
    EXPECT_TRUE(isPathInUse(dir / "real/b", {dir / "real/b"}));
    EXPECT_TRUE(isPathInUse(dir / "real/b", {dir / "real/b/c"}));
    EXPECT_FALSE(isPathInUse(dir / "real/b", {dir / "real/bc"}));
    EXPECT_TRUE(isPathInUse(dir / "link/b", {dir / "real/b/src"}));
    EXPECT_FALSE(isPathInUse("/a/b", {"/a/bc"}));
    EXPECT_TRUE(isPathInUse("/a/b", {"/a/b/c"}));
}

TEST(CodingAgentEnvironmentTest, CommandFoldersIncludeEveryNodeVersionFolder) {
    TempDir home("agent-command-folders");
    home.makeDir(".nvm/versions/node/v20.1.0");
    home.writeFile(".nvm/versions/node/.DS_Store", "x");
    const auto folders = CodingAgentEnvironment::commandFoldersFor(platform::HomeLayout::macOS(home.path() + "/./"));
    EXPECT_EQ(folders.front(), home / ".local/bin");
    const auto count = [&](const std::string& folder) { return std::count(folders.begin(), folders.end(), folder); };
    EXPECT_EQ(count(home / ".nvm/versions/node/v20.1.0/bin"), 1);
    EXPECT_EQ(count(home / ".nvm/versions/node/v20.1.0/installation/bin"), 1);
    EXPECT_EQ(count(home / ".nvm/versions/node/.DS_Store/bin"), 1);
    EXPECT_EQ(count("/usr/bin"), 1);
    EXPECT_EQ(folders.size(), 14u + 4u + 4u);

    const CodingAgentEnvironment environment(platform::HomeLayout::macOS(home.path() + "/x/.."), {}, {}, {}, {}, {}, std::nullopt,
                                             CodingAgentEnvironment::Sizing::InProcess, nullptr);
    EXPECT_EQ(environment.home, home.path());
}

}  // namespace
}  // namespace sorvi::codingagents
