// The session viewer through the real Sorvi executable, offscreen, in a temporary home laid out
// the way Linux keeps Claude Code's conversations: sessions last used 3, 40, 90 and 200 days
// ago, the 90-day one held open by a child process. (A scan here gives every session a date:
// each file has one, and a session folder without files is not listed; undated sessions are
// covered by the model's tests.) Coding Agents is
// scanned, "Look Inside" opens the history, the older sessions are checked and moved after the
// confirmation. Settings say "delete permanently", yet the sessions go to the Trash (read back
// with trash-cli); the open one stays with its reason, and nothing else changes.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/testing/FeatureEndToEnd.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi::testing::automation;

class AgentSessionsEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root.writeFile("home/.claude/local/claude", "#!/bin/sh\n", 200);
        m_root.writeFile("home/.claude/settings.json", "{\"theme\": \"dark\"}\n");
        session("a-old.jsonl", 200);
        session("b-older.jsonl", 40);
        session("c-recent.jsonl", 3);
        session("d-open.jsonl", 90);
        m_root.writeFile("home/Documents/notes.txt", "notes\n", 3'000);
        m_root.writeSettings({"codingAgents"}, "\"cleanupDestination\": {\"string\": \"permanent\"}");
    }

    void TearDown() override {
        if (m_holder.state() != QProcess::NotRunning) {
            m_holder.kill();
            m_holder.waitForFinished(5000);
        }
    }

    void session(const std::string& name, int daysOld) {
        const std::string relative = kProjects + name;
        m_root.writeFile(relative, "{\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":\"hello\"}}\n", 20'000);
        fs::last_write_time(m_root / relative, fs::file_time_type::clock::now() - std::chrono::hours(24 * daysOld));
    }

    QJsonObject result(SorviSession& sorvi) {
        return QJsonDocument::fromJson(sorvi.print(QStringLiteral("sessionsSheet"), QStringLiteral("resultJson")).toUtf8())
            .object();
    }

    const std::string kProjects = "home/.claude/projects/-home-you-app/";
    FixtureHome m_root{"sorvi-agent-sessions-e2e"};
    QProcess m_holder;
};

TEST_F(AgentSessionsEndToEndTest, OlderSessionsGoToTheTrashAndTheOpenOneStaysWithItsReason) {
    const std::string folder = m_root.home() + "/.claude/projects/-home-you-app/";
    // A child of the test holds the 90-day session open for the whole run.
    m_holder.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec 3<\"$0\"; exec sleep 300"),
                                               QString::fromStdString(folder + "d-open.jsonl")});
    ASSERT_TRUE(m_holder.waitForStarted(5000));
    const TreeState before = describeTree(m_root.path());

    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("sidebarRow-plugin:codingAgents"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:codingAgents"), 10000))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("scanButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("codingAgentsPage"), QStringLiteral("scanFinished"), QStringLiteral("true"), 120000))
        << sorvi.transcript();

    // Needs Review holds the history; its row offers "Look Inside".
    ASSERT_TRUE(sorvi.click(QStringLiteral("bucketTile1"))) << sorvi.transcript();
    // The button says what it does (it was a bare icon with neither label nor tooltip).
    EXPECT_EQ(sorvi.print(QStringLiteral("lookInsideButton"), QStringLiteral("text")), QStringLiteral("Look Inside"))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("lookInsideButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("sessionsSheet"), QStringLiteral("visible"), QStringLiteral("true"), 10000))
        << sorvi.transcript();

    // Older than 30 days: the 200-, 90- and 40-day sessions.
    ASSERT_TRUE(sorvi.click(QStringLiteral("filterTile1"))) << sorvi.transcript();
    const auto listed = stringSet(jsonStrings(
        QJsonDocument::fromJson(sorvi.print(QStringLiteral("sessionsSheet"), QStringLiteral("listedJson")).toUtf8()).array()));
    EXPECT_EQ(listed, (std::set<std::string>{folder + "a-old", folder + "b-older", folder + "d-open"}))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("checkListed"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("trashMarked"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("confirmSessionsTrash"), QStringLiteral("visible"), QStringLiteral("true"), 10000))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("confirmSessionsTrash"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("sessionsResult"), QStringLiteral("visible"), QStringLiteral("true"), 60000))
        << sorvi.transcript();

    const QJsonObject shown = result(sorvi);
    EXPECT_TRUE(shown[QStringLiteral("headline")].toString().startsWith(QStringLiteral("Moved 2 sessions to the Trash, about ")))
        << sorvi.transcript();
    const QStringList lines = jsonStrings(shown[QStringLiteral("lines")]);
    EXPECT_EQ(lines, QStringList{QStringLiteral("1 stayed: Still in use")});

    // Exactly the two moved sessions are in the Trash, whatever Settings say.
    EXPECT_EQ(m_root.trashList(), (std::set<std::string>{folder + "a-old.jsonl", folder + "b-older.jsonl"}));
    ASSERT_TRUE(sorvi.click(QStringLiteral("sheetDone"))) << sorvi.transcript();
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();

    const TreeState after = describeTree(m_root.path());
    const auto removed = [&](const std::string& path) {
        return path == folder + "a-old.jsonl" || path == folder + "b-older.jsonl";
    };
    const auto cache = [](const std::string& relative) { return isAtOrBelow(relative, "home/.cache"); };
    EXPECT_EQ(m_root.unexpectedChanges(before, after, removed, cache), std::vector<std::string>{});
}

}  // namespace
