// Coding Agents through the real Sorvi executable, offscreen, in a temporary home laid out the
// way Linux keeps a coding agent's data: the page is opened from the sidebar, the home scanned,
// the suggested entries (chosen by default) and the old conversations (chosen by hand) cleaned
// after the confirmation. Suggested data is deleted permanently (as Settings says), the old
// conversations go to the Trash (read back with trash-cli), the freed amount shows next to the
// total and the header tells the last clean; everything else keeps its content.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/testing/FeatureEndToEnd.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi::testing::automation;

class CodingAgentsEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Claude Code as it keeps its data on Linux: installed (its launcher), caches, logs and
        // temporary files it rebuilds, sessions dated 200, 40 and 3 days back, its settings.
        m_root.writeFile("home/.claude/local/claude", "#!/bin/sh\n", 200);
        dated("home/.claude/debug/run-1.txt", "debug log\n", 40'000, 2);
        dated("home/.claude/debug/run-2.txt", "debug log\n", 30'000, 5);
        dated("home/.claude/statsig/cache.json", "{}", 12'000, 2);
        dated("home/.claude/shell-snapshots/snapshot-1.sh", "export A=1\n", 8'000, 3);
        m_root.writeFile("home/.claude/settings.json", "{\"theme\": \"dark\"}\n");
        m_root.writeFile("home/.claude/CLAUDE.md", "# Memory\n", 600);
        dated("home/.claude/projects/-home-you-app/old.jsonl", "{\"type\":\"user\"}\n", 25'000, 200);
        dated("home/.claude/projects/-home-you-app/older.jsonl", "{\"type\":\"user\"}\n", 25'000, 40);
        dated("home/.claude/projects/-home-you-app/recent.jsonl", "{\"type\":\"user\"}\n", 25'000, 3);
        // Other people's data the scan must leave alone.
        m_root.writeFile("home/Documents/notes.txt", "notes\n", 3'000);
        m_root.writeSettings({"codingAgents"}, "\"cleanupDestination\": {\"string\": \"permanent\"}");
    }

    // A file last changed `daysOld` days ago (the agent's own logs and caches count only once a
    // day old, sessions by their age).
    void dated(const std::string& relative, std::string_view head, std::size_t size, int daysOld) {
        m_root.writeFile(relative, head, size);
        const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * daysOld);
        fs::last_write_time(m_root / relative, when);
    }

    static QJsonArray rows(SorviSession& sorvi) {
        return QJsonDocument::fromJson(sorvi.print(QStringLiteral("codingAgentsPage"), QStringLiteral("rowsJson")).toUtf8())
            .array();
    }

    // id -> reveal path of the entry rows the page lists.
    static std::map<std::string, std::string> entries(SorviSession& sorvi) {
        std::map<std::string, std::string> out;
        for (const QJsonValue& row : rows(sorvi)) {
            if (row[QStringLiteral("kind")].toString() != QStringLiteral("entry")) continue;
            out[row[QStringLiteral("id")].toString().toStdString()] = row[QStringLiteral("revealPath")].toString().toStdString();
        }
        return out;
    }

    FixtureHome m_root{"sorvi-coding-agents-e2e"};
};

TEST_F(CodingAgentsEndToEndTest, CleansTheSuggestedDataAndMovesTheChosenConversationsToTheTrash) {
    const std::string claude = m_root.home() + "/.claude";
    const TreeState before = describeTree(m_root.path());
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("sidebarRow-plugin:codingAgents"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:codingAgents"), 10000))
        << sorvi.transcript();
    EXPECT_EQ(sorvi.print(QStringLiteral("startLastClean"), QStringLiteral("text")), QStringLiteral("Not cleaned yet"));

    ASSERT_TRUE(sorvi.click(QStringLiteral("scanButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("codingAgentsPage"), QStringLiteral("scanFinished"), QStringLiteral("true"), 120000))
        << sorvi.transcript();

    // The suggested bucket lists the logs, caches and temporary files, all chosen.
    const auto suggested = entries(sorvi);
    std::set<std::string> suggestedPaths;
    for (const auto& [id, path] : suggested) suggestedPaths.insert(path);
    for (const auto& folder : {"/debug", "/statsig", "/shell-snapshots"}) {
        EXPECT_TRUE(std::any_of(suggestedPaths.begin(), suggestedPaths.end(),
                                [&](const std::string& path) { return isAtOrBelow(path, claude + folder); }))
            << folder << "\n" << sorvi.transcript();
    }
    const auto chosen = stringSet(jsonStrings(
        QJsonDocument::fromJson(sorvi.print(QStringLiteral("codingAgentsPage"), QStringLiteral("selectionJson")).toUtf8()).array()));
    EXPECT_EQ(chosen.size(), suggested.size());

    // Needs Review: the conversation history, chosen by a click on its row. The action bar
    // slides in over the bottom of the list once the scan ends: a row pointed at while it still
    // moves may lie under its Clear button, so the bar comes to rest first.
    ASSERT_TRUE(sorvi.waitUntilStill(QStringLiteral("actionBar"), QStringLiteral("y"), 10000)) << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("bucketTile1"))) << sorvi.transcript();
    std::string history;
    for (const auto& [id, path] : entries(sorvi)) {
        if (path.find("/.claude/projects") != std::string::npos) history = id;
    }
    ASSERT_FALSE(history.empty()) << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QString::fromStdString("entryRow-" + history))) << sorvi.transcript();
    // The click chose the history and kept the suggested choice.
    auto chosenNow = stringSet(jsonStrings(
        QJsonDocument::fromJson(sorvi.print(QStringLiteral("codingAgentsPage"), QStringLiteral("selectionJson")).toUtf8()).array()));
    ASSERT_TRUE(chosenNow.erase(history) == 1) << sorvi.transcript();
    EXPECT_EQ(chosenNow, chosen);

    ASSERT_TRUE(sorvi.click(QStringLiteral("cleanSelectedButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("confirmClean"), QStringLiteral("visible"), QStringLiteral("true"), 10000))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("confirmClean"))) << sorvi.transcript();

    // The freed amount flashes beside the total; the header tells the last clean.
    ASSERT_TRUE(sorvi.waitForChange(QStringLiteral("freedAmount"), QStringLiteral("text"), QString(), 60000)) << sorvi.transcript();
    EXPECT_TRUE(sorvi.print(QStringLiteral("freedAmount"), QStringLiteral("text")).startsWith(QStringLiteral("\u2212")));
    EXPECT_TRUE(sorvi.print(QStringLiteral("reportLastClean"), QStringLiteral("text")).startsWith(QStringLiteral("Last cleaned ")))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("codingAgentsPage"), QStringLiteral("scanFinished"), QStringLiteral("true"), 60000));

    // The two old conversations are in the Trash, nothing else; the suggested data is gone.
    const std::string old = claude + "/projects/-home-you-app/old.jsonl";
    const std::string older = claude + "/projects/-home-you-app/older.jsonl";
    EXPECT_EQ(m_root.trashList(), (std::set<std::string>{old, older}));
    for (const auto& file : {"/debug/run-1.txt", "/debug/run-2.txt", "/statsig/cache.json", "/shell-snapshots/snapshot-1.sh"}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(claude + file))) << file;
    }
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();

    const TreeState after = describeTree(m_root.path());
    const auto removed = [&](const std::string& path) {
        if (path == old || path == older) return true;
        for (const auto& folder : {"/debug/", "/statsig/", "/shell-snapshots/"}) {
            if (path.starts_with(claude + folder)) return true;
        }
        return false;
    };
    // The application's own caches lie anywhere below ~/.cache here.
    const auto cache = [](const std::string& relative) { return isAtOrBelow(relative, "home/.cache"); };
    EXPECT_EQ(m_root.unexpectedChanges(before, after, removed, cache), std::vector<std::string>{});
}

}  // namespace
