/*
 * Pins how a git worktree is traced to its main repository and what verdict it gets in the cleanup
 * list. mainRepository reads the .git file in the worktree folder, and the entry tests depend on
 * that lookup to find the repository. Git itself is never run: a callback gives the clean state
 * and counts how often it is asked. Checks go from cheap to costly, so a running program or a
 * missing repository settles the verdict before git is asked.
 */
#include "core/coding-agents/AgentWorktree.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/testing/TempDir.h"

namespace sorvi::codingagents {
namespace {

using sorvi::testing::TempDir;
using Handling = CodingAgentEntry::Handling;

TEST(AgentWorktreeTest, MainRepositoryFromTheGitFile) {
    TempDir dir("worktree-link");
    struct Case {
        const char* folder;
        const char* gitFile;  // nullptr: a .git folder
        std::optional<std::string> repository;
    };
    // The repository is the part before the first /.git/worktrees/, so "twice" gives /a and "bare"
    // gives nothing. The key must be lower case and start its line; blank lines before it are
    // skipped, and spaces around the path are trimmed. The repository needn't exist for this.
    const std::vector<Case> cases = {
        {"plain", "gitdir: /Users/u/src/app/.git/worktrees/fix-1\n", "/Users/u/src/app"},
        {"blank-lines", "\n\ngitdir: /Users/u/src/app/.git/worktrees/fix-1", "/Users/u/src/app"},
        {"w/a/b", "gitdir: ../../app/.git/worktrees/x\n", std::nullopt},  // checked below: relative to the folder
        {"capitals", "GITDIR: /r/.git/worktrees/x\n", std::nullopt},
        {"leading-space", " gitdir: /r/.git/worktrees/x\n", std::nullopt},
        {"padded", "gitdir:   /r/.git/worktrees/x \t\n", "/r"},
        {"bare", "gitdir: /srv/app.git/worktrees/x\n", std::nullopt},
        {"twice", "gitdir: /a/.git/worktrees/b/.git/worktrees/c\n", "/a"},
        {"empty", "", std::nullopt},
        {"clone", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.gitFile) {
            dir.writeFile(std::string(c.folder) + "/.git", c.gitFile);
        } else {
            dir.makeDir(std::string(c.folder) + "/.git");
        }
        // Its answer depends on the temporary folder's path, which the table can't hold.
        if (std::string(c.folder) == "w/a/b") continue;
        EXPECT_EQ(AgentWorktree::mainRepository(dir / c.folder), c.repository) << c.folder;
    }
    // From w/a/b, ../../app leads to w/app, and the result comes back without the dots.
    EXPECT_EQ(AgentWorktree::mainRepository(dir / "w/a/b"), dir / "w/app");
    EXPECT_EQ(AgentWorktree::mainRepository(dir / "missing"), std::nullopt);
}

// The verdict rows in order, with a check that counts the git questions.
class AgentWorktreeEntryTest : public ::testing::Test {
protected:
    // An empty .git folder is enough for the repository to count as present, since the clean state
    // is faked.
    AgentWorktreeEntryTest() {
        dir.makeDir("repo/.git");
        dir.writeFile("wt/a1b2/app/.git", "gitdir: " + dir.path() + "/repo/.git/worktrees/app\n");
    }

    // Builds the entry for one faked git answer: true is clean, false is dirty, and nullopt means
    // git couldn't tell. A null git path stands for git not being installed.
    CodingAgentEntry entry(std::optional<bool> clean, std::optional<std::string> git = "/usr/bin/git") {
        AgentWorktree::Context context;
        context.agentID = "codex";
        context.gitURL = std::move(git);
        // Passed by pointer, so a test can change the list between two calls of entry.
        context.workingDirectories = &workingDirectories;
        context.isClean = [this, clean](const std::string&, const std::string&) {
            ++gitQuestions;
            return clean;
        };
        return AgentWorktree::entry(worktree, CodingAgentEntry::Member(worktree, 10, std::nullopt), context);
    }

    // Must stay before worktree, whose initializer uses it.
    TempDir dir{"worktree-entry"};
    std::string worktree = dir / "wt/a1b2/app";
    std::vector<std::string> workingDirectories;
    int gitQuestions = 0;
};

TEST_F(AgentWorktreeEntryTest, FieldsAndTheReviewVerdict) {
    const auto reviewed = entry(true);
    // The id holds the full path, so two worktrees of one agent don't collide.
    EXPECT_EQ(reviewed.id(), "codex.worktree." + worktree);
    // The title shows the last two folders, since the last one alone is often just the project
    // name.
    EXPECT_EQ(reviewed.title(), (LocalizedText{"Worktree · a1b2/app", "Worktree · a1b2/app"}));
    EXPECT_EQ(reviewed.handling(), Handling::review());
    EXPECT_EQ(reviewed.repositoryPath(), dir / "repo");
    EXPECT_EQ(reviewed.revealPath(), worktree);
    EXPECT_EQ(reviewed.kind(), CodingAgentEntry::Kind::Worktree);
    EXPECT_FALSE(reviewed.requiresAgentStopped());
    ASSERT_TRUE(reviewed.detail());
    EXPECT_EQ(reviewed.detail()->en, "From " + dir / "repo" +
                                         ". Its branch and commits stay in the main repository; files git ignores, "
                                         "such as node_modules and .env, go to the Trash with the folder.");
    EXPECT_TRUE(reviewed.detail()->zh.starts_with("属于 " + dir / "repo" + "。分支和提交留在主仓库里"));
}

TEST_F(AgentWorktreeEntryTest, EveryDoubtKeepsTheWorktree) {
    EXPECT_EQ(entry(false).handling().reason().en,
              "It has uncommitted or untracked changes, or commits on no branch, so Sorvi leaves it alone.");
    EXPECT_EQ(entry(std::nullopt).handling().reason().en, "git couldn't read its status.");
    // Each of the two calls above asked git once.
    EXPECT_EQ(gitQuestions, 2);

    EXPECT_EQ(entry(true, std::nullopt).handling().reason().en,
              "git isn't installed, so Sorvi can't tell whether it has uncommitted changes.");
    // The repository stays gone for the rest of the test, so the later verdicts show which check
    // comes first.
    std::filesystem::remove_all(dir / "repo/.git");
    EXPECT_EQ(entry(true).handling().reason().en,
              "Its main repository is gone, so Sorvi can't tell whether it has uncommitted changes.");
    // A program in a subfolder counts as running in the worktree, and this outranks the missing
    // repository.
    workingDirectories = {worktree + "/src"};
    EXPECT_EQ(entry(true).handling(),
              Handling::kept({"有程序正在这个 worktree 里运行，用完后再清理。",
                              "A program is running in this worktree. Clean it once you're done with it."}));
    EXPECT_EQ(gitQuestions, 2);  // rows decided before git never ask it
    // This folder only shares the beginning of the name, so the verdict falls back to the missing
    // repository.
    workingDirectories = {worktree + "2"};
    EXPECT_NE(entry(true).handling().reason().en.find("main repository is gone"), std::string::npos);
}

}  // namespace
}  // namespace sorvi::codingagents
