/*
 * Runs the git checks on real repositories and worktrees made in a temporary folder, and on a
 * recording runner where the exact command matters. Cleanness has three answers: true when
 * removing the worktree loses nothing, false when work would be lost, and no value when the
 * question cannot be decided. Before git is asked, the link between worktree and repository has to
 * hold in both directions. Forgetting a worktree is the step after its folder is gone, and takes
 * away only the entry that names it.
 */
#include "core/coding-agents/CodingAgentGit.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/coding-agents/AgentWorktree.h"
#include "core/coding-agents/tests/AgentTestSupport.h"
#include "platform/TreeWalker.h"
#include "platform/testing/FakeCommandRunner.h"

namespace sorvi::codingagents {
namespace {

using sorvi::testing::TempDir;

// A repository "repo" with worktrees made by git itself, in a temporary folder.
class CodingAgentGitTest : public ::testing::Test {
protected:
    CodingAgentGitTest() { git.makeRepository(repo, dir, "repo"); }

    // Without extra arguments the worktree gets a new branch of its own name: "worktree add -q
    // <dir>/wt/topic -b topic". With {"--detach"} it becomes "worktree add -q --detach
    // <dir>/wt/tagged" and no branch is made, so later commits there belong to none.
    std::string addWorktree(const std::string& name, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments = {"worktree", "add", "-q"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(dir / ("wt/" + name));
        if (extra.empty()) arguments.insert(arguments.end(), {"-b", name});
        git.run(repo, arguments);
        return dir / ("wt/" + name);
    }

    std::optional<bool> clean(const std::string& worktree) {
        return CodingAgentGit::isClean(worktree, "/usr/bin/git", runner);
    }

    // Members are built in this order: git needs the path of config, and repo needs dir. The
    // constructor body then makes the repository, when all of them exist.
    TempDir dir{"agent-git"};
    TempDir config{"agent-git-config"};
    testsupport::GitFixture git{config.path()};
    std::string repo = dir / "repo";
    platform::LinuxCommandRunner runner;
};

TEST_F(CodingAgentGitTest, CleanWhenNothingWouldBeLost) {
    // The commit exists on no other branch, but the branch stays in the repository when the
    // worktree folder goes.
    const auto branch = addWorktree("topic");
    dir.writeFile("wt/topic/new.txt", "work");
    git.run(branch, {"add", "new.txt"});
    git.run(branch, {"commit", "-q", "-m", "only here"});
    EXPECT_EQ(clean(branch), true);  // committed on its own branch

    // The ignore file lists itself too; otherwise it would be an untracked file and turn the
    // answer to false.
    dir.writeFile("wt/topic/.gitignore", "ignored/\n.gitignore\n");
    dir.writeFile("wt/topic/ignored/big.bin", "x");
    EXPECT_EQ(clean(branch), true);  // ignored files do not count

    git.run(repo, {"tag", "v1"});
    const auto tagged = addWorktree("tagged", {"--detach"});
    EXPECT_EQ(clean(tagged), true);  // detached at a commit a tag holds
}

TEST_F(CodingAgentGitTest, NotCleanWhenWorkWouldBeLost) {
    const auto untracked = addWorktree("untracked");
    dir.writeFile("wt/untracked/notes.txt", "draft");
    EXPECT_EQ(clean(untracked), false);

    const auto staged = addWorktree("staged");
    // The change is only written, never passed to git add, and that is enough for false.
    dir.writeFile("wt/staged/README", "changed\n");
    EXPECT_EQ(clean(staged), false);

    // After the commit the files match HEAD, so false can only come from the commit, which no
    // branch or tag reaches.
    const auto detached = addWorktree("detached", {"--detach"});
    dir.writeFile("wt/detached/f", "x");
    git.run(detached, {"add", "f"});
    git.run(detached, {"commit", "-q", "-m", "on no branch"});
    EXPECT_EQ(clean(detached), false);
}

// No value is kept apart from false: a caller can tell "cannot say" from "work would be lost".
TEST_F(CodingAgentGitTest, UndecidedWithoutAnIntactLinkOrARepository) {
    dir.makeDir("plain");
    EXPECT_EQ(clean(dir / "plain"), std::nullopt);
    EXPECT_EQ(clean(repo), std::nullopt);  // a checkout with its own .git folder

    // A copy of a worktree points into the repository, but the repository's entry points at
    // the original: the link does not hold both ways.
    const auto original = addWorktree("original");
    dir.writeFile("wt/copy/.git", "gitdir: " + repo + "/.git/worktrees/original\n");
    dir.writeFile("wt/copy/README", "hello\n");
    // mainRepository follows the .git file in one direction only, so it accepts the copy;
    // verifiedRepository also needs the way back and refuses it.
    EXPECT_EQ(AgentWorktree::mainRepository(dir / "wt/copy"), repo);
    EXPECT_EQ(CodingAgentGit::verifiedRepository(dir / "wt/copy"), std::nullopt);
    EXPECT_EQ(clean(dir / "wt/copy"), std::nullopt);
    EXPECT_EQ(CodingAgentGit::verifiedRepository(original), repo);

    // The same worktree passed the link check just above, so here the missing git program alone
    // leaves the answer open.
    EXPECT_EQ(CodingAgentGit::isClean(original, dir / "no-git", runner), std::nullopt);
}

TEST_F(CodingAgentGitTest, ForgetsOnlyARemovedWorktreeThatTheRepositoryNames) {
    const auto first = addWorktree("first");
    const auto second = addWorktree("second");
    // While the folder exists forget refuses, and the repository's entry must still be there
    // afterwards.
    EXPECT_FALSE(CodingAgentGit::forget(first, repo, "/usr/bin/git", runner));  // still there
    EXPECT_TRUE(platform::pathExistsFollowingLinks(repo + "/.git/worktrees/first"));

    std::filesystem::remove_all(first);
    // This folder is missing as well, but no entry of the repository names it, so absence alone is
    // not enough.
    EXPECT_FALSE(CodingAgentGit::forget(dir / "wt/never", repo, "/usr/bin/git", runner));
    EXPECT_TRUE(CodingAgentGit::forget(first, repo, "/usr/bin/git", runner));
    EXPECT_FALSE(platform::pathExistsFollowingLinks(repo + "/.git/worktrees/first"));
    EXPECT_TRUE(platform::pathExistsFollowingLinks(repo + "/.git/worktrees/second"));
    EXPECT_EQ(clean(second), true);
}

// The repository's own hooks and file monitor are its owner's programs: git is asked to run
// neither, by arguments (no shell), with a time limit.
TEST_F(CodingAgentGitTest, ForgettingRunsGitWithoutTheRepositorysHooksAndFileMonitor) {
    const auto first = addWorktree("first");
    std::filesystem::remove_all(first);
    // The -c settings are options of git itself and must stand before the subcommand. With
    // /dev/null as hooks folder git finds no hook to run.
    const std::vector<std::string> expected = {"-C", repo, "-c", "core.hooksPath=/dev/null", "-c",
                                               "core.fsmonitor=false", "worktree", "remove", "--force", first};
    platform::testing::FakeCommandRunner recording;
    platform::CommandOutcome exited;
    exited.exitCode = 0;
    // Nothing is really run or removed here, so the true below rests on exit code 0.
    recording.respond("/usr/bin/git", expected, exited);

    EXPECT_TRUE(CodingAgentGit::forget(first, repo, "/usr/bin/git", recording));
    const auto calls = recording.calls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].program, "/usr/bin/git");
    EXPECT_EQ(calls[0].arguments, expected);
    // A limit must be set and may be one minute at most, so a hanging git cannot hold the caller
    // for good.
    EXPECT_GT(calls[0].timeout.count(), 0);
    EXPECT_LE(calls[0].timeout, std::chrono::milliseconds(60'000));
}

TEST(CodingAgentGitLocateTest, TriesLocationsThenTheDeveloperFolder) {
    TempDir dir("agent-git-locate");
    platform::testing::FakeCommandRunner runner;
    // The missing first location is skipped. The second is found on disk, so no command has to be
    // run.
    EXPECT_EQ(CodingAgentGit::locate(runner, {dir / "none", "/usr/bin/git"}), "/usr/bin/git");
    EXPECT_EQ(runner.calls().size(), 0u);

    dir.writeFile("Developer/usr/bin/git", "#!/bin/sh\n");
    ::chmod((dir / "Developer/usr/bin/git").c_str(), 0755);
    // The slash binds tighter than the plus, so this is the folder path followed by a newline, as
    // the tool prints it. locate has to trim that before it appends usr/bin/git.
    runner.respondOutput("/usr/bin/xcode-select", {"-p"}, dir / "Developer" + "\n");
    EXPECT_EQ(CodingAgentGit::locate(runner, {dir / "none"}), dir / "Developer/usr/bin/git");

    // Blank output must count as no folder: an empty prefix joined to "/usr/bin/git" would name
    // the system's git.
    runner.respondOutput("/usr/bin/xcode-select", {"-p"}, "  \n");
    EXPECT_EQ(CodingAgentGit::locate(runner, {dir / "none"}), std::nullopt);
    EXPECT_EQ(CodingAgentGit::defaultLocations().back(), "/usr/bin/git");
}

}  // namespace
}  // namespace sorvi::codingagents
