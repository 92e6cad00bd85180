// The fixture-tree snapshots the end-to-end tests compare before and after a run: links are
// listed under their own names with their target text, never followed, so a link removed or
// pointed elsewhere is a difference like any file's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/testing/AutomationSession.h"
#include "platform/Sha256.h"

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

}  // namespace
