/*
 * Pins the built-in agent catalogue as plain data, without scanning a disk. One test walks the
 * whole list in order and compares ids and rule counts with a fixed table. The next two look up
 * single agents by id and check rules, roots and install markers by position, so moving a rule
 * fails here as surely as changing one. The last covers the raw texts and the wording of the
 * history and database kinds.
 */
#include "core/coding-agents/CodingAgentCatalog.h"

#include <set>

#include <gtest/gtest.h>

namespace sorvi::codingagents {
namespace {

// Searches the list in order and returns a reference into it, not a copy, so callers may keep the
// result for a whole test. An unknown id throws, which fails the test with the id in the message.
const CodingAgent& agentNamed(const std::string& id) {
    for (const auto& agent : CodingAgentCatalog::all()) {
        if (agent.id == id) return agent;
    }
    throw std::runtime_error("no agent " + id);
}

TEST(CodingAgentCatalogTest, HoldsTheAgentsInOrderWithTheirRuleCounts) {
    const auto& all = CodingAgentCatalog::all();
    // Compares addresses, not contents: the references handed out by agentNamed rely on each call
    // returning the same list.
    EXPECT_EQ(&all, &CodingAgentCatalog::all());
    const std::vector<std::pair<std::string, std::size_t>> expected = {
        {"claudeCode", 8}, {"claudeApp", 13}, {"codex", 22},    {"cursor", 28},    {"vscode", 21},
        {"windsurf", 23},  {"zed", 6},        {"kiro", 21},     {"trae", 21},      {"traeCN", 21},
        {"qoder", 21},     {"codeBuddy", 21}, {"antigravity", 21}, {"gemini", 2},  {"factory", 14},
        {"grok", 4},       {"amp", 1},        {"openCode", 5},  {"hermes", 4},     {"cumora", 1},
        {"codeMaker", 1},  {"continue", 2},   {"copilotCLI", 2}, {"superpowers", 1}, {"conductor", 1}};
    // Stops the test on a length mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(all.size(), expected.size());
    std::set<std::string> noLeftovers;
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, expected[i].first);
        EXPECT_EQ(all[i].rules.size(), expected[i].second) << all[i].id;
        EXPECT_EQ(all[i].name.zh, all[i].name.en) << all[i].id;
        if (!all[i].leftoversAllowed) noLeftovers.insert(all[i].id);
        // Rule paths are relative, to be joined to a home folder, so a leading slash would be a
        // mistake.
        for (const auto& rule : all[i].rules) EXPECT_FALSE(rule.path().starts_with("/")) << all[i].id;
    }
    EXPECT_EQ(noLeftovers, (std::set<std::string>{"claudeCode", "gemini", "hermes", "continue", "superpowers"}));
}

TEST(CodingAgentCatalogTest, EditorFamilyRulesAndRoots) {
    const auto& cursor = agentNamed("cursor");
    const auto* first = std::get_if<CodingAgentRule::Regenerable>(&cursor.rules.front().value);
    // get_if gives null when the rule holds another alternative, so this has to stop the test
    // before the pointer is used.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->path, "Library/Application Support/Cursor/Cache");
    EXPECT_EQ(first->whileRunning, CodingAgentRule::WhileRunning::Skip);
    // Positions count from zero: index 13 is the fourteenth of Cursor's 28 rules, and a rule
    // inserted before it shifts this check and the one on index 15.
    EXPECT_EQ(cursor.rules[13].path(), "Library/Caches/com.todesktop.230313mzl4w4u92");
    const auto* extensions = std::get_if<CodingAgentRule::ObsoleteExtensions>(&cursor.rules[15].value);
    ASSERT_NE(extensions, nullptr);
    EXPECT_EQ(extensions->path, ".cursor/extensions");
    EXPECT_EQ(extensions->profiles, "Library/Application Support/Cursor/User/profiles");
    EXPECT_TRUE(std::holds_alternative<CodingAgentRule::Worktrees>(cursor.rules.back().value));
    EXPECT_EQ(cursor.rules.back().path(), ".cursor/worktrees/*/*");

    EXPECT_EQ(agentNamed("vscode").roots,
              (std::vector<std::string>{"Library/Application Support/Code", ".vscode", "Library/Caches/com.microsoft.VSCode",
                                        "Library/Caches/com.microsoft.VSCode.ShipIt",
                                        "Library/Saved Application State/com.microsoft.VSCode.savedState"}));
}

TEST(CodingAgentCatalogTest, MarkersExclusionsAndUndetectableAgents) {
    const auto& markers = agentNamed("continue").installMarkers;
    ASSERT_EQ(markers.size(), 11u);
    EXPECT_EQ(markers[0], ".vscode/extensions/continue.continue-*");
    EXPECT_EQ(markers[1], ".vscode-insiders/extensions/continue.continue-*");
    EXPECT_EQ(markers.back(), "Library/Application Support/JetBrains/*/plugins/*[Cc]ontinue*");

    const auto& superpowers = agentNamed("superpowers");
    EXPECT_TRUE(superpowers.appBundleIDs.empty() && superpowers.appNames.empty() && superpowers.commands.empty() &&
                superpowers.installMarkers.empty() && superpowers.processNames.empty());
    EXPECT_EQ(agentNamed("conductor").rules.front().path(), "conductor/workspaces/*/*");

    int excluding = 0;
    for (const auto& agent : CodingAgentCatalog::all()) {
        for (const auto& rule : agent.rules) {
            if (const auto* history = std::get_if<CodingAgentRule::History>(&rule.value); history && !history->excluding.empty()) {
                ++excluding;
                EXPECT_EQ(history->path, ".claude/projects/*/*");
                EXPECT_EQ(history->excluding, (std::set<std::string>{"memory"}));
            }
        }
    }
    // Without this count the loop would also pass if no history rule had an exclusion. It requires
    // exactly one in the whole catalogue.
    EXPECT_EQ(excluding, 1);
}

TEST(CodingAgentCatalogTest, HistoryAndDatabaseTexts) {
    EXPECT_EQ(scan::fromRawValue<CodingAgentHistory>("agentTranscripts"), CodingAgentHistory::AgentTranscripts);
    // Raw texts match exactly, so a capital letter gives no value.
    EXPECT_FALSE(scan::fromRawValue<CodingAgentHistory>("Sessions"));
    EXPECT_EQ(scan::RawValueTraits<CodingAgentHistory>::names.size(), 8u);
    EXPECT_EQ(scan::RawValueTraits<CodingAgentDatabase>::names.back(), "codeIndex");
    EXPECT_EQ(title(CodingAgentHistory::AgentTranscripts).zh, "助手对话记录");
    EXPECT_EQ(title(CodingAgentDatabase::ChatHistory).en, "Chat history database");
    // The cast relies on the enumerators running from 0 to 7 without gaps, in step with the eight
    // names counted above.
    for (std::size_t i = 0; i < 8; ++i) {
        const auto sort = static_cast<CodingAgentHistory>(i);
        // Compares two booleans, so it works both ways: the other seven kinds must begin with
        // these words and FileHistory must not.
        EXPECT_EQ(consequence(sort).en.starts_with("Once removed"), sort != CodingAgentHistory::FileHistory);
    }
}

}  // namespace
}  // namespace sorvi::codingagents
