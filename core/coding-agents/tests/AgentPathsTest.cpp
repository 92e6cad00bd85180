/*
 * Pins the path helpers that turn an agent's patterns and roots into real locations under a home
 * folder. The listing, expanding and root tests run on a TempDir and share one rule: symbolic
 * links are not followed or returned, so a result can't lead out of the home folder. The last test
 * works on path strings alone.
 */
#include "core/coding-agents/AgentPaths.h"

#include <gtest/gtest.h>

#include "platform/Paths.h"
#include "platform/testing/TempDir.h"

namespace sorvi::codingagents {
namespace {

using sorvi::testing::TempDir;

TEST(AgentPathsTest, ChildrenLeaveOutDsStoreAndLinks) {
    TempDir dir("agent-paths");
    dir.writeFile("f/.DS_Store", "x");
    dir.writeFile("f/.hidden", "x");
    dir.writeFile("f/b", "x");
    dir.makeDir("f/a");
    dir.makeSymlink(dir / "f/b", "f/link");
    // Only .DS_Store and the link are missing; other dot files stay. The result is sorted, with
    // '.' before letters.
    EXPECT_EQ(AgentPaths::children(dir / "f"), (std::vector<std::string>{dir / "f/.hidden", dir / "f/a", dir / "f/b"}));
    // A plain file or a missing path gives an empty list, not an error.
    EXPECT_TRUE(AgentPaths::children(dir / "f/b").empty());
    EXPECT_TRUE(AgentPaths::children(dir / "missing").empty());
}

TEST(AgentPathsTest, ExpandsPatternsWithoutCrossingLinks) {
    TempDir home("agent-paths-home");
    TempDir elsewhere("agent-paths-elsewhere");
    home.writeFile(".claude/projects/p1/s1.jsonl", "x");
    // A wildcard matches a leading dot too, unlike in a shell, so .s0 is among the sessions.
    home.writeFile(".claude/projects/p1/.s0", "x");
    home.makeDir(".claude/projects/p2/s2");
    elsewhere.writeFile("p3/s3.jsonl", "x");
    home.makeSymlink(elsewhere / "p3", ".claude/projects/p3");
    home.makeSymlink(elsewhere.path(), "linked");
    home.writeFile("ab", "x");
    home.writeFile("a.", "x");
    home.writeFile("abc", "x");

    const std::vector<std::string> sessions = {home / ".claude/projects/p1/.s0", home / ".claude/projects/p1/s1.jsonl",
                                               home / ".claude/projects/p2/s2"};
    EXPECT_EQ(AgentPaths::expand(".claude/projects/*/*", home.path()), sessions);
    // Empty components are dropped, so extra slashes change nothing and a leading one doesn't make
    // the pattern absolute.
    EXPECT_EQ(AgentPaths::expand("//.claude//projects/*/*/", home.path()), sessions);
    EXPECT_EQ(AgentPaths::expand("", home.path()), (std::vector<std::string>{home.path()}));
    // The question mark stands for exactly one character, so abc is left out.
    EXPECT_EQ(AgentPaths::expand("a?", home.path()), (std::vector<std::string>{home / "a.", home / "ab"}));
    EXPECT_TRUE(AgentPaths::expand("linked/p3", home.path()).empty());
    EXPECT_TRUE(AgentPaths::expand("missing/*", home.path()).empty());
    // A component without wildcards is literal, brackets included.
    home.writeFile("[x]", "x");
    EXPECT_EQ(AgentPaths::expand("[x]", home.path()), (std::vector<std::string>{home / "[x]"}));
    // Once a component has a wildcard, brackets form a set: [a] matches the single letter a.
    EXPECT_EQ(AgentPaths::expand("[a]b*", home.path()), (std::vector<std::string>{home / "ab", home / "abc"}));
}

TEST(AgentPathsTest, ExistingRootsSkipMissingAndLinkedRoots) {
    TempDir home("agent-roots");
    home.makeDir(".agent");
    home.makeDir("real");
    home.makeSymlink(home / "real", ".linked");
    CodingAgent agent;
    home.makeDir("escaped");
    // A root that would climb out of the home folder is not a location at all.
    agent.roots = {".linked", ".agent", ".missing", "../" + platform::lastComponent(home.path()) + "/escaped", ".agent"};
    EXPECT_EQ(AgentPaths::existingRoots(agent, platform::HomeLayout::macOS(home.path())),
              (std::vector<std::string>{home / ".agent", home / ".agent"}));
}

TEST(AgentPathsTest, OutermostAndCommonFolder) {
    // Nesting is judged by whole components: /x/a/b falls under /x/a, but /x/ab doesn't. Equal
    // paths don't cover each other, so both copies stay.
    EXPECT_EQ(AgentPaths::outermost({"/x/a", "/x/a/b", "/x/ab", "/x/a"}), (std::vector<std::string>{"/x/a", "/x/ab", "/x/a"}));
    EXPECT_EQ(AgentPaths::commonFolder({}), "/");
    // A single path gives its parent, while a path that contains the other one is itself the
    // common folder, as /a/b is below.
    EXPECT_EQ(AgentPaths::commonFolder({"/Users/u/.agentx/settings.json"}), "/Users/u/.agentx");
    EXPECT_EQ(AgentPaths::commonFolder({"/a/b/x", "/a/c/y"}), "/a");
    EXPECT_EQ(AgentPaths::commonFolder({"/a/b/x", "/a/b"}), "/a/b");
    EXPECT_EQ(AgentPaths::commonFolder({"/a/x", "/b/y"}), "/");
}

}  // namespace
}  // namespace sorvi::codingagents
