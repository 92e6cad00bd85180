// The fixture-tree snapshots the end-to-end tests compare before and after a run: links are
// listed under their own names with their target text, never followed, so a link removed or
// pointed elsewhere is a difference like any file's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/testing/AutomationSession.h"
#include "platform/Sha256.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/Superuser.h"

namespace {

namespace fs = std::filesystem;
using sorvi::testing::TempDir;
using sorvi::testing::automation::describeTree;
using sorvi::testing::automation::TreeState;

class TreeStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root.writeFile("tree/docs/notes.txt", "notes");
        m_root.makeDir("tree/empty");
        m_root.makeSymlink("docs/notes.txt", "tree/to-notes");
        m_root.makeSymlink("docs", "tree/to-docs");
        m_root.makeSymlink("../outside/secret.txt", "tree/docs/to-outside");
        m_root.makeSymlink("missing/nowhere", "tree/dangling");
        m_root.writeFile("outside/secret.txt", "not part of the tree");
    }

    [[nodiscard]] std::string tree() const { return m_root / "tree"; }

    TempDir m_root{"sorvi-tree-state"};
};

TEST_F(TreeStateTest, ListsLinksUnderTheirOwnNamesWithoutFollowingThem) {
    const std::string file = "file 5 " + sorvi::platform::sha256Hex("notes");
    EXPECT_EQ(describeTree(tree()), (TreeState{
                                        {"dangling", "link missing/nowhere"},
                                        {"docs", "folder"},
                                        {"docs/notes.txt", file},
                                        {"docs/to-outside", "link ../outside/secret.txt"},
                                        {"empty", "folder"},
                                        {"to-docs", "link docs"},
                                        {"to-notes", "link docs/notes.txt"},
                                    }));
}

TEST_F(TreeStateTest, ALinkRemovedOrPointedElsewhereIsADifference) {
    const TreeState before = describeTree(tree());

    fs::remove(m_root / "tree/to-notes");
    TreeState after = describeTree(tree());
    EXPECT_FALSE(after.contains("to-notes"));
    EXPECT_NE(after, before);

    m_root.makeSymlink("docs/other.txt", "tree/to-notes");
    after = describeTree(tree());
    EXPECT_EQ(after.at("to-notes"), "link docs/other.txt");
    EXPECT_NE(after, before);

    // Its target's content changing is no change of the link (the target file is listed apart).
    fs::remove(m_root / "tree/to-notes");
    m_root.makeSymlink("docs/notes.txt", "tree/to-notes");
    m_root.writeFile("outside/secret.txt", "changed outside the tree");
    EXPECT_EQ(describeTree(tree()), before);
}

TEST_F(TreeStateTest, ANameReachedThroughALinkedRootIsRelativeToTheRootAsGiven) {
    m_root.makeSymlink("tree", "alias");
    const TreeState throughAlias = describeTree(m_root / "alias");
    EXPECT_EQ(throughAlias, describeTree(tree()));
    EXPECT_TRUE(describeTree(m_root / "absent").empty());
}

// What `describeTree(folder)` gives in a child that runs as kUnprivilegedUser when the test runs
// as root (a process that is not root runs as itself): each entry that differs from `expected`,
// "" when none does.
std::string differencesSeenUnprivileged(const std::string& folder, const TreeState& expected) {
    const sorvi::testing::ChildOutcome seen = sorvi::testing::runInChild([&]() -> std::string {
        if (auto dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        const TreeState state = describeTree(folder);
        std::string differences;
        for (const auto& [path, what] : state) {
            const auto found = expected.find(path);
            if (found == expected.end() || found->second != what) differences += "read " + path + " as " + what + "; ";
        }
        for (const auto& [path, what] : expected) {
            if (!state.contains(path)) differences += "left out " + path + "; ";
        }
        return differences;
    });
    return seen.exited ? seen.text : "the child crashed: " + seen.text;
}

// Gives the tree below `folder` to kUnprivilegedUser when the test runs as root, so that the
// child that drops to that user owns it as an ordinary user owns the fixtures they make.
void giveToTheUnprivilegedUser(const std::string& folder) {
    if (!sorvi::testing::actsAsRoot()) return;
    const auto id = sorvi::testing::kUnprivilegedUser;
    ASSERT_EQ(::lchown(folder.c_str(), id, id), 0);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), id, id), 0) << entry.path();
    }
}

mode_t modeOf(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 07777;
}

// What a fixture made unreadable to see that the run leaves it alone (a folder, a folder inside
// it, a file) is read in the snapshot as root reads it, by whoever owns it, and keeps its mode:
// nothing is left out, so nothing after it reads as new.
TEST_F(TreeStateTest, WhatTheFixtureMadeUnreadableIsReadAsRootReadsIt) {
    m_root.writeFile("tree/locked/inner/secret.txt", "secret");
    m_root.writeFile("tree/locked/note.txt", "note");
    m_root.writeFile("tree/zz-after/file.txt", "after");
    m_root.writeFile("tree/docs/closed.txt", "closed");
    const TreeState expected = describeTree(tree());
    ASSERT_EQ(expected.at("locked/inner/secret.txt"), "file 6 " + sorvi::platform::sha256Hex("secret"));
    ASSERT_EQ(::chmod(m_root.path().c_str(), 0755), 0);
    ASSERT_NO_FATAL_FAILURE(giveToTheUnprivilegedUser(tree()));
    for (const char* closed : {"tree/locked/inner", "tree/locked", "tree/docs/closed.txt"}) {
        ASSERT_EQ(::chmod((m_root / closed).c_str(), 0), 0);
    }
    EXPECT_EQ(differencesSeenUnprivileged(tree(), expected), "");
    EXPECT_EQ(modeOf(m_root / "tree/locked"), 0u);
    EXPECT_EQ(modeOf(m_root / "tree/docs/closed.txt"), 0u);
    ASSERT_EQ(::chmod((m_root / "tree/locked").c_str(), 0700), 0);
    EXPECT_EQ(modeOf(m_root / "tree/locked/inner"), 0u);
}

// A folder of another user that this process may not read is listed with the cause, and what
// lies beside it is read as ever.
TEST_F(TreeStateTest, AFolderThatCannotBeReadIsNamedWithTheCause) {
    if (!sorvi::testing::actsAsRoot()) GTEST_SKIP() << sorvi::testing::needsRoot("a folder of another user");
    m_root.writeFile("tree/foreign/secret.txt", "secret");
    m_root.writeFile("tree/zz-after/file.txt", "after");
    TreeState expected = describeTree(tree());
    expected.erase("foreign/secret.txt");
    expected["foreign"] = "unreadable folder: Permission denied";
    ASSERT_EQ(::chmod(m_root.path().c_str(), 0755), 0);
    ASSERT_NO_FATAL_FAILURE(giveToTheUnprivilegedUser(tree()));
    ASSERT_EQ(::lchown((m_root / "tree/foreign").c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod((m_root / "tree/foreign").c_str(), 0700), 0);
    EXPECT_EQ(differencesSeenUnprivileged(tree(), expected), "");
}

}  // namespace
