/*
 * Checks how coding agents are recognised as running and which folders they use or are found in.
 * Most tests build a small proc tree in a temporary folder, read it through ProcReader into a list
 * of strings, and hand that list to runningAgents together with a catalog and a home layout, which
 * decides how names are compared. One test starts real child processes under editor names, so that
 * links and names written by the kernel are covered too. The last tests deal with paths alone:
 * whether a folder is in use, and which command folders belong to a home.
 */
#include "core/coding-agents/CodingAgentEnvironment.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/coding-agents/CodingAgentCatalog.h"
#include "platform/Pidfd.h"
#include "platform/ProcReader.h"
#include "platform/Spawn.h"
#include "platform/testing/TempDir.h"

namespace sorvi::codingagents {
namespace {

using sorvi::testing::TempDir;

// Pid 12 gives its executable link first, then its first two arguments; the third, --flag, is left
// out.
TEST(CodingAgentEnvironmentTest, ProcessStringsComeFromExecutableAndFirstTwoArguments) {
    TempDir proc("agent-proc");
    proc.makeSymlink("/usr/bin/node", "12/exe");
    // The length is passed because the text holds NUL separators, at the first of which a plain C
    // string would end. 45 bytes are 5 for node, 34 for the path and 6 for --flag, so the last
    // argument has no closing NUL.
    proc.writeFile("12/cmdline", std::string("node\0/Users/a/.npm-global/bin/agentcli\0--flag\0", 45));
    // Two empty arguments and no exe link: pid 13 must add nothing, not empty strings.
    proc.writeFile("13/cmdline", std::string("\0\0", 2));
    proc.makeSymlink("/work/project", "12/cwd");
    // A process working in the root folder is not reported. Otherwise every path on the machine
    // would count as lying around it.
    proc.makeSymlink("/", "13/cwd");
    // Folder 0 has a readable command line, yet swapper must not appear in the result.
    proc.writeFile("0/cmdline", std::string("swapper\0", 8));
    EXPECT_EQ(CodingAgentEnvironment::runningProcessPaths(platform::ProcReader(proc.path())),
              (std::vector<std::string>{"/usr/bin/node", "node", "/Users/a/.npm-global/bin/agentcli"}));
    EXPECT_EQ(CodingAgentEnvironment::runningWorkingDirectories(platform::ProcReader(proc.path())),
              (std::vector<std::string>{"/work/project"}));
}

// An editor replaced by an update runs on from a deleted file, and one that rewrote its
// argument vector shows none: its command name still tells who it is.
TEST(CodingAgentEnvironmentTest, TheCommandNameAndTheExecutableOfADeletedFileCount) {
    TempDir proc("agent-proc-comm");
    // The kernel appends " (deleted)" to the link of a removed executable. The suffix has to go
    // before the last path component can match a name.
    proc.makeSymlink("/usr/share/code/code (deleted)", "21/exe");
    proc.writeFile("21/cmdline", std::string("\0", 1));
    // The comm file ends in a newline, which must not become part of the name.
    proc.writeFile("21/comm", "code\n");
    const auto paths = CodingAgentEnvironment::runningProcessPaths(platform::ProcReader(proc.path()));
    EXPECT_EQ(paths, (std::vector<std::string>{"/usr/share/code/code", "code"}));
    const auto desktop = platform::HomeLayout::forHome("/home/u");
    EXPECT_EQ(runningAgents(CodingAgentCatalog::all(), paths, desktop), std::set<std::string>{"vscode"});
    EXPECT_TRUE(runningAgents(CodingAgentCatalog::all(), {"/usr/lib/firefox/firefox", "bash", "sleep"}, desktop).empty());
    // The Mac layout keeps the Mac names, compared exactly.
    const auto mac = platform::HomeLayout::macOS("/Users/u");
    // Cursor matches with its capital letter, while code, which stands for vscode in the desktop
    // layout above, means nothing here.
    EXPECT_EQ(runningAgents(CodingAgentCatalog::all(), {"Cursor"}, mac), std::set<std::string>{"cursor"});
    EXPECT_TRUE(runningAgents(CodingAgentCatalog::all(), {"code"}, mac).empty());
}

// Uses a catalog of two made-up agents, so each rule is seen alone: one is known only by process
// name, the other only by bundle.
TEST(CodingAgentEnvironmentTest, AgentsRunByProcessNameOrApplicationBundle) {
    CodingAgent cli;
    cli.id = "cli";
    cli.processNames = {"agentcli"};
    CodingAgent editor;
    editor.id = "editor";
    editor.appNames = {"Editor.app"};
    const std::vector<CodingAgent> catalog = {cli, editor};
    const auto mac = platform::HomeLayout::macOS("/Users/a");
    EXPECT_EQ(runningAgents(catalog, {"/Users/a/.npm-global/bin/agentcli"}, mac), (std::set<std::string>{"cli"}));
    // A trailing slash is ignored, so the last component is still agentcli.
    EXPECT_EQ(runningAgents(catalog, {"/opt/agentcli/"}, mac), (std::set<std::string>{"cli"}));
    // Three near misses: a longer name with the same beginning, the bundle folder itself with
    // nothing inside it, and a name that differs in case.
    EXPECT_TRUE(runningAgents(catalog, {"/bin/agentcli-watch", "/Applications/Editor.app", "AgentCLI"}, mac).empty());
    EXPECT_EQ(runningAgents(catalog, {"/Applications/Editor.app/Contents/MacOS/Editor"}, mac), (std::set<std::string>{"editor"}));
    // The last component is a version number, and the claude folder further up the path does not
    // count as a process name.
    EXPECT_EQ(runningAgents(CodingAgentCatalog::all(), {"/home/u/.local/share/claude/versions/2.0.14"}, mac).size(), 0u);
    EXPECT_EQ(runningAgents(CodingAgentCatalog::all(), {"/home/u/.local/bin/claude"}, mac), (std::set<std::string>{"claudeCode"}));
}

// A child of this test, started from a copy of `sleep` under another name, seen through a proc
// folder that holds only the child: the test never looks at anybody else's processes.
class NamedChild {
public:
    NamedChild(const TempDir& dir, const std::string& name) : m_proc(dir / ("proc-" + name)) {
        const std::string program = dir / ("opt/" + name + "/" + name);
        std::filesystem::create_directories(dir / ("opt/" + name));
        // It has to be a real copy: the kernel resolves a symbolic link, so the exe link would
        // name /bin/sleep instead of the editor.
        std::filesystem::copy_file("/bin/sleep", program);
        ::chmod(program.c_str(), 0755);
        // The child ends by itself after 30 seconds, should the destructor never get to run.
        static const std::vector<std::string> arguments{"30"};
        platform::ChildSpawn request;
        request.program = program;
        request.arguments = arguments;
        auto child = platform::spawnChild(request);
        // A failed start leaves m_child without a process; the tests must ask started() before
        // they use proc().
        if (!child) return;
        m_child = std::move(child).value();
        std::filesystem::create_directories(m_proc);
        // The link leads into the real /proc, so the reader sees live kernel data, but the only
        // pid it can list is this child's.
        std::filesystem::create_directory_symlink("/proc/" + std::to_string(m_child.pid), m_proc + "/" + std::to_string(m_child.pid));
    }
    ~NamedChild() {
        // Without this check kill() could get 0 or -1, which signal a whole process group or every
        // process within reach.
        if (m_child.pid <= 0) return;
        if (m_child.pidfd) {
            (void)platform::pidfdSendSignal(m_child.pidfd.get(), SIGKILL);
        } else {
            ::kill(m_child.pid, SIGKILL);
        }
        (void)platform::reapChild(m_child.pid, m_child.pidfd.get(), true);
    }
    // A second copy would kill and reap the same pid again, when the number may already belong to
    // another process.
    NamedChild(const NamedChild&) = delete;
    NamedChild& operator=(const NamedChild&) = delete;

    [[nodiscard]] bool started() const { return m_child.pid > 0; }
    [[nodiscard]] platform::ProcReader proc() const { return platform::ProcReader(m_proc); }

private:
    std::string m_proc;
    platform::SpawnedChild m_child;
};

TEST(CodingAgentEnvironmentTest, EditorsRunningUnderTheirLinuxExecutableNamesAreSeen) {
    TempDir dir("agent-editors");
    const auto desktop = platform::HomeLayout::forHome(dir.path());
    const std::vector<std::pair<std::string, std::string>> editors = {
        {"code", "vscode"},      {"cursor", "cursor"}, {"windsurf", "windsurf"}, {"kiro", "kiro"},
        {"trae", "trae"},        {"trae-cn", "traeCN"}, {"qoder", "qoder"},     {"antigravity", "antigravity"},
        {"zed-editor", "zed"},
    };
    for (const auto& [executable, id] : editors) {
        // The child lives for one round of the loop; its destructor also runs when an ASSERT
        // leaves the test early.
        const NamedChild child(dir, executable);
        ASSERT_TRUE(child.started()) << executable;
        const auto paths = CodingAgentEnvironment::runningProcessPaths(child.proc());
        ASSERT_FALSE(paths.empty()) << executable;
        // The whole set is compared, so trae-cn must give traeCN and not trae as well.
        EXPECT_EQ(runningAgents(CodingAgentCatalog::all(), paths, desktop), std::set<std::string>{id}) << executable;
    }
}

// A folder is in use when a listed path is that folder or lies below it, after links are resolved
// on disk.
TEST(CodingAgentEnvironmentTest, PathInUseComparesResolvedFolders) {
    TempDir dir("agent-in-use");
    dir.makeDir("real/b");
    dir.makeSymlink(dir / "real", "link");
    EXPECT_TRUE(isPathInUse(dir / "real/b", {dir / "real/b"}));
    EXPECT_TRUE(isPathInUse(dir / "real/b", {dir / "real/b/c"}));
    // real/bc begins with the text real/b but is a sibling, so the comparison has to stop at a
    // component boundary.
    EXPECT_FALSE(isPathInUse(dir / "real/b", {dir / "real/bc"}));
    EXPECT_TRUE(isPathInUse(dir / "link/b", {dir / "real/b/src"}));
    EXPECT_FALSE(isPathInUse("/a/b", {"/a/bc"}));
    EXPECT_TRUE(isPathInUse("/a/b", {"/a/b/c"}));
}

TEST(CodingAgentEnvironmentTest, CommandFoldersIncludeEveryNodeVersionFolder) {
    TempDir home("agent-command-folders");
    home.makeDir(".nvm/versions/node/v20.1.0");
    // A plain file among the version folders: entries are not filtered by type, so it gets a bin
    // path as well.
    home.writeFile(".nvm/versions/node/.DS_Store", "x");
    // The extra "/./" must disappear, or the folders would not equal the plain paths expected
    // below.
    const auto folders = CodingAgentEnvironment::commandFoldersFor(platform::HomeLayout::macOS(home.path() + "/./"));
    EXPECT_EQ(folders.front(), home / ".local/bin");
    const auto count = [&](const std::string& folder) { return std::count(folders.begin(), folders.end(), folder); };
    EXPECT_EQ(count(home / ".nvm/versions/node/v20.1.0/bin"), 1);
    EXPECT_EQ(count(home / ".nvm/versions/node/v20.1.0/installation/bin"), 1);
    EXPECT_EQ(count(home / ".nvm/versions/node/.DS_Store/bin"), 1);
    EXPECT_EQ(count("/usr/bin"), 1);
    // The exact size catches duplicates and strays; it has to change together with the list of
    // folders.
    EXPECT_EQ(folders.size(), 14u + 4u + 4u);

    // The folder x is never created, so ".." has to be removed from the path without relying on
    // it.
    const CodingAgentEnvironment environment(platform::HomeLayout::macOS(home.path() + "/x/.."), {}, {}, {}, {}, {}, std::nullopt,
                                             CodingAgentEnvironment::Sizing::InProcess, nullptr);
    EXPECT_EQ(environment.home, home.path());
}

}  // namespace
}  // namespace sorvi::codingagents
