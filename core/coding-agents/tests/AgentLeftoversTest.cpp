/*
 * Pins how leftover agent folders are dated, judged and split, and how their personal part is
 * summed up in one entry. The dating and splitting tests build real files in a TempDir, while
 * isPersonal gets only a path string and a depth. File dates count back from one reference time,
 * so results don't follow the clock.
 */
#include "core/coding-agents/AgentLeftovers.h"

#include <gtest/gtest.h>

#include "core/coding-agents/tests/AgentTestSupport.h"

namespace sorvi::codingagents {
namespace {

using sorvi::testing::TempDir;
using testsupport::daysBefore;
using testsupport::referenceNow;
using testsupport::setModified;

TEST(AgentLeftoversTest, LastUseSkipsDependenciesAndStopsAtRecentWork) {
    TempDir home("leftovers-last-use");
    const Date now = referenceNow();
    // The time is set after the write, since writing would stamp the file with the real clock.
    auto file = [&](const std::string& relative, double days) {
        home.writeFile(relative, "x");
        setModified(home / relative, daysBefore(now, days));
    };
    // These four carry the reference time itself, so counting one of them would give 0 days
    // instead of 40.
    file("a/node_modules/pkg/index.js", 0);
    file("a/.git/HEAD", 0);
    file("a/extensions/pub.ext-1.0.0/main.js", 0);
    file("a/.DS_Store", 0);
    file("a/extensions/extensions.json", 50);
    file("a/notes.txt", 40);
    EXPECT_EQ(AgentLeftovers::lastUsed({home / "a"}, now), daysBefore(now, 40));

    // b is an hour old and c half an hour. The answer is b's hour: the walk ends once a root shows
    // recent work, so the order of roots matters.
    file("b/recent.txt", 1.0 / 24);
    file("c/newer-but-never-walked.txt", 0.5 / 24);
    EXPECT_EQ(AgentLeftovers::lastUsed({home / "b", home / "c"}, now), daysBefore(now, 1.0 / 24));

    // A root may be a plain file. An empty folder adds no date, not even its own.
    file("single.log", 60);
    home.makeDir("empty");
    EXPECT_EQ(AgentLeftovers::lastUsed({home / "single.log", home / "empty"}, now), daysBefore(now, 60));
    EXPECT_EQ(AgentLeftovers::lastUsed({home / "empty"}, now), std::nullopt);
}

TEST(AgentLeftoversTest, PersonalNames) {
    struct Case {
        const char* name;
        int depth;
        bool personal;
    };
    // The name alone doesn't decide: settings.json is personal at depth 1 but not at 0 or 3, while
    // Rules and id.pem still count at 2.
    for (const Case c : {Case{"settings.json", 1, true}, Case{"CLAUDE.md", 1, true}, Case{"notes.md", 2, false},
                         Case{"Rules", 2, true}, Case{"mcp-servers", 1, true}, Case{"id.pem", 2, true},
                         Case{"auth.db", 1, true}, Case{"cache", 1, false}, Case{"settings.json", 0, false},
                         Case{"settings.json", 3, false}, Case{"MySkills", 1, true}, Case{"logs", 1, false}}) {
        EXPECT_EQ(AgentLeftovers::isPersonal("/h/.agent/" + std::string(c.name), c.depth), c.personal)
            << c.name << " at " << c.depth;
    }
}

TEST(AgentLeftoversTest, SplitsRootsToKeepPersonalDataOut) {
    TempDir home("leftovers-split");
    home.writeFile(".config/agentx/cache/blob", "x");
    home.writeFile(".one/Cache/settings.json", "x");
    home.writeFile(".two/settings.json", "x");
    home.writeFile(".two/logs/today.log", "x");
    home.writeFile(".three/CLAUDE.md", "x");
    home.writeFile(".three/docs/notes.md", "x");
    // foreign is on the keep-out list below, so .four can't be returned whole. It is opened down
    // to b, and only what lies beside that path is returned.
    home.writeFile(".four/a/b/foreign/data", "x");
    home.writeFile(".four/a/b/sibling", "x");
    home.writeFile(".four/a/other", "x");
    home.writeFile(".five/x", "x");

    // .config/agentx lies in the folder given as second argument and comes back whole as personal,
    // although the third list names it too. .five is named only in the third list and lands in
    // neither result.
    const auto leftover = AgentLeftovers::split(
        {home / ".config/agentx", home / ".one", home / ".two", home / ".three", home / ".four", home / ".five"},
        {home / ".config"}, {home / ".four/a/b/foreign", home / ".five", home / ".config/agentx"});
    EXPECT_EQ(leftover.members, (std::vector<std::string>{home / ".one", home / ".two/logs", home / ".three/docs",
                                                          home / ".four/a/b/sibling", home / ".four/a/other"}));
    EXPECT_EQ(leftover.personal, (std::vector<std::string>{home / ".config/agentx", home / ".two/settings.json",
                                                           home / ".three/CLAUDE.md"}));
}

TEST(AgentLeftoversTest, PersonalEntryNamesTheLargestFoldersFirst) {
    TempDir home("leftovers-personal");
    home.makeDir(".agentx/skills");
    std::vector<CodingAgentEntry::Member> members;
    for (int i = 1; i <= 6; ++i) {
        members.emplace_back(home / (".agentx/f" + std::to_string(i) + ".json"), i, std::nullopt);
    }
    // Added last with size 0, yet named first: folders come before files, which then go from
    // largest to smallest.
    members.emplace_back(home / ".agentx/skills", 0, std::nullopt);
    const auto entry = AgentLeftovers::personalEntry(members, "agentx");
    EXPECT_EQ(entry.id(), "agentx.personal");
    EXPECT_EQ(entry.kind(), CodingAgentEntry::Kind::Personal);
    ASSERT_TRUE(entry.detail());
    // Four of seven members are named. English counts the 3 left over, Chinese the total of 7.
    EXPECT_EQ(entry.detail()->en, "skills, f6.json, f5.json, f4.json and 3 more");
    EXPECT_EQ(entry.detail()->zh, "skills、f6.json、f5.json、f4.json 等 7 项");
    EXPECT_EQ(entry.members(), members);
    EXPECT_EQ(entry.revealPath(), home / ".agentx");
    EXPECT_EQ(entry.handling().reason().en, "Your own settings, instructions and skills. Sorvi doesn't clean them.");

    const auto one = AgentLeftovers::personalEntry({CodingAgentEntry::Member("/Users/u/.agentx/settings.json", 1, std::nullopt)}, "a");
    EXPECT_EQ(one.detail()->en, "settings.json");
    EXPECT_EQ(one.revealPath(), "/Users/u/.agentx");
}

}  // namespace
}  // namespace sorvi::codingagents
