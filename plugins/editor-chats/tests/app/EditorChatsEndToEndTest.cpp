// The editor chats sheet through the real Sorvi executable, offscreen, in a temporary home laid
// out the way Linux keeps Cursor's data: its chat database (write-ahead log with frames left)
// under ~/.config/Cursor/User/globalStorage and a workspace's own database beside it. Coding
// Agents is scanned, "Look Inside" on the chat database opens the sheet, which lists and
// measures the conversations; the two largest are ticked and deleted after the confirmation,
// and the panels run to the outcome. Afterwards the sqlite3 shell finds the database sound, the
// rows of every other conversation and of the editor's other state unchanged, the workspace's
// database untouched, and nothing else in the home changed.
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "app/testing/FeatureEndToEnd.h"
#include "platform/Sha256.h"
#include "plugins/editor-chats/testing/ChatDatabaseGenerator.h"

namespace {

namespace gen = sorvi::editorchats::testing;
using namespace sorvi::testing::automation;

// What the sqlite3 shell prints for `sql` on `database`, opened read-only.
std::string shell(const std::string& database, const std::string& sql) {
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), QStringLiteral("-cmd"), QStringLiteral(".timeout 20000"),
                                               QString::fromStdString(database), QString::fromStdString(sql)});
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

class EditorChatsEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root.makeDir("home/.config/Cursor/User/globalStorage");
        gen::GeneratedChatDatabase spec;
        for (std::uint32_t n = 1; n <= 6; ++n) {
            auto conversation = gen::generatedConversation(gen::generatedID(n), 520 - 40 * static_cast<int>(n), 400,
                                                           1'760'000'000'000 - std::int64_t{n} * 86'400'000 * 9);
            conversation.title = "Conversation " + std::to_string(n);
            if (n == 1) conversation.subagents = {gen::generatedID(101)};
            spec.conversations.push_back(conversation);
        }
        gen::generateChatDatabase(database(), spec);
        gen::generateWorkspace(workspaces(), "ws1", m_root.home() + "/code/app", {gen::generatedID(3)});
        m_root.writeFile("home/Documents/notes.txt", "notes\n", 3'000);
        m_root.writeSettings({"codingAgents"});
        ASSERT_TRUE(std::filesystem::exists(database() + "-wal")) << "the editor's file runs with its log";
    }

    [[nodiscard]] std::string database() const { return m_root.home() + "/.config/Cursor/User/globalStorage/state.vscdb"; }
    [[nodiscard]] std::string workspaces() const { return m_root.home() + "/.config/Cursor/User/workspaceStorage"; }

    // The rows of one conversation (its sub-agents' included) and its header, hashed.
    std::string rowsHash(const std::string& id) {
        return sorvi::platform::sha256Hex(
            shell(database(), "SELECT key, hex(value) FROM cursorDiskKV WHERE key LIKE '%" + id + "%' ORDER BY key;"
                              "SELECT * FROM composerHeaders WHERE composerId = '" + id + "';"));
    }
    // The editor's other state: its settings rows and the agent content no conversation owns.
    std::string otherStateHash() {
        return sorvi::platform::sha256Hex(
            shell(database(), "SELECT key, hex(value) FROM ItemTable ORDER BY key;"
                              "SELECT key, hex(value) FROM cursorDiskKV WHERE key LIKE 'agentKv:%' ORDER BY key;"));
    }

    std::int64_t rowsOf(const std::string& id) {
        return std::stoll(shell(database(), "SELECT count(*) FROM cursorDiskKV WHERE key LIKE '%:" + id + "%';"));
    }

    std::string workspaceHash() {
        return sorvi::platform::sha256Hex(sorvi::testing::readFileText(workspaces() + "/ws1/state.vscdb"));
    }

    QStringList listed(SorviSession& sorvi) {
        return jsonStrings(
            QJsonDocument::fromJson(sorvi.print(QStringLiteral("chatsSheet"), QStringLiteral("shownJson")).toUtf8()).array());
    }

    FixtureHome m_root{"sorvi-editor-chats-e2e"};
};

TEST_F(EditorChatsEndToEndTest, TwoTickedConversationsAreDeletedInsideTheDatabaseAndEverythingElseStays) {
    std::map<std::string, std::string> keptBefore;
    for (std::uint32_t n = 1; n <= 6; ++n) keptBefore[gen::generatedID(n)] = rowsHash(gen::generatedID(n));
    const std::string otherBefore = otherStateHash();
    ASSERT_GT(rowsOf(gen::generatedID(1)), 0);
    const std::string workspaceBefore = workspaceHash();
    const TreeState before = describeTree(m_root.path());

    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("sidebarRow-plugin:codingAgents"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:codingAgents"), 10000))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("scanButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("codingAgentsPage"), QStringLiteral("scanFinished"), QStringLiteral("true"), 120000))
        << sorvi.transcript();

    // The chat database is kept (Cursor's own); its row offers "Look Inside".
    ASSERT_TRUE(sorvi.click(QStringLiteral("bucketTile2"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("lookInsideButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("chatsSheet"), QStringLiteral("content"), QStringLiteral("main"), 30000))
        << sorvi.transcript();
    EXPECT_EQ(sorvi.print(QStringLiteral("chatsSubtitle"), QStringLiteral("text")).left(48),
              QStringLiteral("~/.config/Cursor/User/globalStorage/state.vscdb "))
        << sorvi.transcript();
    const auto shown = stringSet(listed(sorvi));
    std::set<std::string> expected;
    for (std::uint32_t n = 1; n <= 6; ++n) expected.insert(gen::generatedID(n));
    EXPECT_EQ(shown, expected) << sorvi.transcript();

    // Measured (nothing was cached), the list goes largest first: the first two rows are ticked
    // by their check boxes (at the rows' leading edge).
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("chatsSheet"), QStringLiteral("model.hasSizes"), QStringLiteral("true"), 60000))
        << sorvi.transcript();
    const QStringList bySize = listed(sorvi);
    ASSERT_EQ(bySize.size(), 6) << sorvi.transcript();
    const std::set<std::string> doomed{bySize[0].toStdString(), bySize[1].toStdString()};
    EXPECT_TRUE(doomed.contains(gen::generatedID(1))) << "the one with a sub-agent is the largest";
    for (const QString& row : {QStringLiteral("chatRow0"), QStringLiteral("chatRow1")}) {
        EXPECT_FALSE(sorvi.run(QStringLiteral("press ") + row + QStringLiteral(" 11 17")).startsWith(QStringLiteral("error")))
            << sorvi.transcript();
        EXPECT_FALSE(sorvi.run(QStringLiteral("release")).startsWith(QStringLiteral("error"))) << sorvi.transcript();
    }
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("chatsSheet"), QStringLiteral("model.markedCount"), QStringLiteral("2"), 10000))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("deleteChats"), QStringLiteral("enabled"), QStringLiteral("true"), 10000))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("deleteChats"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("chatsDeleteConfirm"), QStringLiteral("visible"), QStringLiteral("true"), 10000))
        << sorvi.transcript();
    // (Its message spans several lines; the sheet's Qt Quick tests read it whole.)
    EXPECT_EQ(sorvi.print(QStringLiteral("confirmationTitle"), QStringLiteral("text")), QStringLiteral("Delete These Conversations?"))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("chatsDeleteConfirm"))) << sorvi.transcript();

    // The panels run to the outcome; the list is read again without the two.
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("chatsDeleted"), QStringLiteral("visible"), QStringLiteral("true"), 120000))
        << sorvi.transcript();
    EXPECT_TRUE(sorvi.print(QStringLiteral("deletedLine"), QStringLiteral("text"))
                    .startsWith(QStringLiteral("Deleted 2 conversations and freed ")))
        << sorvi.transcript();
    EXPECT_TRUE(sorvi.print(QStringLiteral("deletedNowTakes"), QStringLiteral("text"))
                    .startsWith(QStringLiteral("Cursor's chat database now takes ")))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("chatsSheet"), QStringLiteral("content"), QStringLiteral("main"), 30000))
        << sorvi.transcript();
    for (const std::string& id : doomed) expected.erase(id);
    EXPECT_EQ(stringSet(listed(sorvi)), expected) << sorvi.transcript();

    // Escape closes the sheet.
    EXPECT_FALSE(sorvi.run(QStringLiteral("key Escape")).startsWith(QStringLiteral("error"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("codingAgentsPage"), QStringLiteral("chatsOpen"), QStringLiteral("false"), 10000))
        << sorvi.transcript();
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();

    EXPECT_EQ(shell(database(), "PRAGMA integrity_check;"), "ok\n");
    for (const std::string& id : doomed) EXPECT_EQ(rowsOf(id), 0) << id;
    if (doomed.contains(gen::generatedID(1))) {
        EXPECT_EQ(rowsOf(gen::generatedID(101)), 0) << "the sub-agent's rows went with its conversation";
    }
    for (const auto& [id, rows] : keptBefore) {
        if (!doomed.contains(id)) {
            EXPECT_EQ(rowsHash(id), rows) << "the rows of " << id << " are as they were";
        }
    }
    EXPECT_EQ(otherStateHash(), otherBefore) << "the editor's other state is as it was";
    EXPECT_EQ(workspaceHash(), workspaceBefore);

    // Only the chat database's file, log and shared memory changed (checked above row by row).
    const TreeState after = describeTree(m_root.path());
    const std::string chatFiles = "home/.config/Cursor/User/globalStorage/state.vscdb";
    const auto owned = [&](const std::string& relative) {
        return isAtOrBelow(relative, "home/.cache") || relative.starts_with(chatFiles);
    };
    EXPECT_EQ(m_root.unexpectedChanges(before, after, {}, owned), std::vector<std::string>{});
}

}  // namespace
