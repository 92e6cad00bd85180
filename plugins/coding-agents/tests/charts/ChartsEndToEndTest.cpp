// The Coding Agents page's charts through the real Sorvi executable, offscreen, in a temporary
// home laid out the way Linux keeps two coding agents' data: before the first scan "About This
// Cleanup" lists the catalogue's agents; after it the strata show both agents and the timeline
// their sessions' ages; choosing 7 days in the timeline makes more sessions selectable in the
// review bucket.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "app/testing/FeatureEndToEnd.h"
#include "core/coding-agents/CodingAgentCatalog.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi::testing::automation;

class CodingAgentsChartsEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Claude Code and Codex, both installed (their launchers); Claude with sessions 200, 40,
        // 10 and 3 days old and a cache, Codex with one session 12 days old and its cache.
        launcher("home/.claude/local/claude");
        launcher("home/.local/bin/codex");
        m_root.writeFile("home/.claude/statsig/cache.json", "{}", 12'000);
        m_root.writeFile("home/.claude/settings.json", "{\"theme\": \"dark\"}\n");
        session("home/.claude/projects/-home-you-app/a.jsonl", 200);
        session("home/.claude/projects/-home-you-app/b.jsonl", 40);
        session("home/.claude/projects/-home-you-app/c.jsonl", 10);
        session("home/.claude/projects/-home-you-app/d.jsonl", 3);
        m_root.writeFile("home/.codex/cache/models.json", "{}", 30'000);
        session("home/.codex/sessions/2026/12/03/rollout-1.jsonl", 12);
        m_root.writeSettings({"codingAgents"});
    }

    void launcher(const std::string& relative) {
        m_root.writeFile(relative, "#!/bin/sh\n", 200);
        fs::permissions(m_root / relative, fs::perms::owner_all);
    }

    void session(const std::string& relative, int daysOld) {
        m_root.writeFile(relative, "{\"type\":\"user\"}\n", 25'000);
        fs::last_write_time(m_root / relative, fs::file_time_type::clock::now() - std::chrono::hours(24 * daysOld));
    }

    // A printed list of maps ("{…},{…}") as a JSON array.
    static QJsonArray maps(SorviSession& sorvi, const QString& object, const QString& property) {
        const QString printed = sorvi.print(object, property);
        return QJsonDocument::fromJson((QLatin1Char('[') + printed + QLatin1Char(']')).toUtf8()).array();
    }

    // The review bucket's history rows: id -> {note, selectable}.
    static std::map<std::string, QJsonObject> historyRows(SorviSession& sorvi) {
        std::map<std::string, QJsonObject> out;
        const auto rows =
            QJsonDocument::fromJson(sorvi.print(QStringLiteral("codingAgentsPage"), QStringLiteral("rowsJson")).toUtf8())
                .array();
        for (const QJsonValue& row : rows) {
            if (row[QStringLiteral("kind")].toString() == QStringLiteral("entry") && row[QStringLiteral("history")].toBool())
                out[row[QStringLiteral("id")].toString().toStdString()] = row.toObject();
        }
        return out;
    }

    FixtureHome m_root{"sorvi-coding-agents-charts-e2e"};
};

TEST_F(CodingAgentsChartsEndToEndTest, TheChartsShowTheScannedAgentsAndTheChoiceChangesWhatCanBeChosen) {
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("sidebarRow-plugin:codingAgents"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:codingAgents"), 10000))
        << sorvi.transcript();

    // Before the first scan: one tag per known agent, in catalogue order.
    std::vector<QString> known;
    for (const auto& agent : sorvi::codingagents::CodingAgentCatalog::all()) known.push_back(QString::fromStdString(agent.id));
    std::vector<QString> listed;
    for (const QJsonValue& agent : maps(sorvi, QStringLiteral("scanContract"), QStringLiteral("contract.agents")))
        listed.push_back(agent[QStringLiteral("id")].toString());
    EXPECT_EQ(listed, known) << sorvi.transcript();
    EXPECT_EQ(sorvi.print(QStringLiteral("scanContract"), QStringLiteral("subtitle")),
              QStringLiteral("Knows %1 coding agents").arg(known.size()));
    EXPECT_EQ(sorvi.print(QStringLiteral("agentTag_claudeCode"), QStringLiteral("title")), QStringLiteral("Claude Code"));

    ASSERT_TRUE(sorvi.click(QStringLiteral("scanButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("codingAgentsPage"), QStringLiteral("scanFinished"), QStringLiteral("true"), 120000))
        << sorvi.transcript();
    EXPECT_TRUE(sorvi.print(QStringLiteral("scanContract"), QStringLiteral("visible")).startsWith(QStringLiteral("<error")))
        << "the section stays after the scan";

    // The strata: both agents, Claude first (the larger), with their sizes.
    std::vector<std::string> strata;
    for (const QJsonValue& row : maps(sorvi, QStringLiteral("agentStrata"), QStringLiteral("layout.rows")))
        strata.push_back(row[QStringLiteral("id")].toString().toStdString());
    EXPECT_EQ(strata, (std::vector<std::string>{"claudeCode", "codex"})) << sorvi.transcript();

    // Needs Review: the timeline's bars stand at the sessions' ages (in weeks from the scan).
    ASSERT_TRUE(sorvi.click(QStringLiteral("bucketTile1"))) << sorvi.transcript();
    std::set<int> filled;
    const QJsonArray bars = maps(sorvi, QStringLiteral("retentionTimeline"), QStringLiteral("layout.bars"));
    ASSERT_EQ(bars.size(), 27) << sorvi.transcript();
    for (int i = 0; i < bars.size(); ++i)
        if (bars[i][QStringLiteral("height")].toDouble() > 0) filled.insert(i);
    EXPECT_EQ(filled, (std::set<int>{0, 21, 25, 26}));
    EXPECT_EQ(sorvi.print(QStringLiteral("retentionTimeline"), QStringLiteral("layout.summaryCount")), QStringLiteral("2"));

    // At 30 days Codex's only session (12 days) cannot be chosen and Claude counts 2 of 4.
    auto rows = historyRows(sorvi);
    ASSERT_EQ(rows.size(), 2u) << sorvi.transcript();
    const auto idOf = [&](std::string_view agent) {
        for (const auto& [id, row] : rows)
            if (id.starts_with(agent)) return id;
        return std::string();
    };
    const std::string claude = idOf("claude");
    const std::string codex = idOf("codex");
    EXPECT_FALSE(rows[codex][QStringLiteral("selectable")].toBool());
    EXPECT_TRUE(rows[claude][QStringLiteral("note")].toString().startsWith(QStringLiteral("2 of 4 older than 30 days")))
        << rows[claude][QStringLiteral("note")].toString().toStdString();

    ASSERT_TRUE(sorvi.click(QStringLiteral("retentionTimeline/segment0"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("retentionTimeline"), QStringLiteral("days"), QStringLiteral("7"), 10000))
        << sorvi.transcript();
    rows = historyRows(sorvi);
    EXPECT_TRUE(rows[codex][QStringLiteral("selectable")].toBool());
    EXPECT_TRUE(rows[claude][QStringLiteral("note")].toString().startsWith(QStringLiteral("3 of 4 older than 7 days")))
        << rows[claude][QStringLiteral("note")].toString().toStdString();
    EXPECT_EQ(sorvi.print(QStringLiteral("retentionTimeline"), QStringLiteral("layout.summaryCount")), QStringLiteral("4"));
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();
}

}  // namespace
