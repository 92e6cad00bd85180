// Space History through the real Sorvi executable, offscreen, in a temporary home laid out the
// way Linux keeps one: the data folder under ~/.local/share/Sorvi holds a generated snapshot
// file (three snapshots, the newest an hour old, so no daily recording is due) and a cleanup
// history. The page is opened by its shortcut; it shows both; Record Snapshot adds one; the
// export writes the history where the save panel was answered; clearing the snapshots removes
// their file and leaves the cleanup history as it was, byte for byte. Once the window is up, the
// user-dirs file becomes a FIFO nobody writes: the save panel still opens at once (the folders
// are the run's layout's, read when it started), and the refused file is named once in the log.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string_view>

#include "app/testing/FeatureEndToEnd.h"
#include "core/cleanup/CleanupHistory.h"
#include "core/system-status/StorageHistoryStore.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi::testing::automation;

class SpaceHistoryEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root.writeFile("home/Documents/report.pdf", "%PDF-1.7\n", 9000);
        m_root.writeFile("home/Downloads/tool.AppImage", "\x7f" "ELF", 40000);
        m_root.writeFile("home/Pictures/photo.jpg", "\xFF\xD8\xFF\xE0", 8000);
        m_root.makeDir("home/.local/share/Sorvi");
        m_root.makeDir("exports");
        m_root.writeFile("home/.config/user-dirs.dirs", kUserDirs);
        m_root.writeSettings({"storageHistory"});
        const auto now = std::chrono::system_clock::now();
        std::vector<sorvi::status::StorageHistorySnapshot> snapshots;
        for (int i = 0; i < 3; ++i) {
            const auto at = now - std::chrono::hours(1 + (2 - i) * 30);
            snapshots.push_back(sorvi::status::StorageHistorySnapshot::make(
                "00000000-0000-4000-8000-00000000000" + std::to_string(i), at, 90'000'000'000 - i * 2'000'000'000,
                500'000'000'000,
                {sorvi::status::StorageHistoryEntry::make(home() + "/Downloads", 1'000'000 + i * 3'000'000,
                                                          sorvi::status::StorageHistoryKind::directory, true)}));
        }
        ASSERT_TRUE(sorvi::status::StorageHistoryStore(snapshotFile()).save(snapshots));
        const sorvi::cleanup::CleanupHistoryStore history(historyFile());
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(history.append(sorvi::cleanup::CleanupHistoryEvent::withFields(
                "00000000-0000-4000-9000-00000000000" + std::to_string(i),
                sorvi::cleanup::historyTime(now - std::chrono::hours(5 + i)), "smartClean", 4, 0, 1,
                sorvi::scan::AggregateReclaimable::upperBound(80'000'000), std::nullopt, 60'000'000,
                sorvi::scan::CleanupDestination::Trash, std::string("smartClean"),
                sorvi::cleanup::CleanupHistoryKind::Cleanup, std::nullopt)));
        }
    }

    static constexpr std::string_view kUserDirs = "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";

    [[nodiscard]] std::string home() const { return m_root.home(); }
    [[nodiscard]] std::string userDirsFile() const { return home() + "/.config/user-dirs.dirs"; }
    [[nodiscard]] std::string snapshotFile() const { return home() + "/.local/share/Sorvi/storage-history.json"; }
    [[nodiscard]] std::string historyFile() const { return home() + "/.local/share/Sorvi/cleanup-history.json"; }

    FixtureHome m_root{"sorvi-space-history-e2e"};
};

TEST_F(SpaceHistoryEndToEndTest, ShowsRecordsExportsAndClearsOnlyTheSnapshots) {
    const TreeState before = describeTree(m_root.path());
    const std::string historyBytes = sorvi::testing::readFileText(historyFile());
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    // Whoever reads the file now without a bound waits for a writer that never comes: each
    // command below answers within its timeout or fails, and the session kills the window.
    ASSERT_EQ(::unlink(userDirsFile().c_str()), 0);
    ASSERT_EQ(::mkfifo(userDirsFile().c_str(), 0600), 0);
    ASSERT_FALSE(sorvi.run(QStringLiteral("key Ctrl+=")).startsWith(QStringLiteral("error"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:storageHistory"), 10000))
        << sorvi.transcript();
    const QString page = QStringLiteral("storageHistoryPage");
    // Tall enough that every block of the page is on screen.
    ASSERT_FALSE(sorvi.run(QStringLiteral("resize 1280 3000")).startsWith(QStringLiteral("error"))) << sorvi.transcript();

    // The generated files are shown.
    ASSERT_TRUE(sorvi.waitFor(page, QStringLiteral("pageModel.cleanupEventCount"), QStringLiteral("2"), 10000)) << sorvi.transcript();
    EXPECT_EQ(sorvi.print(page, QStringLiteral("pageModel.snapshotCount")), QStringLiteral("3"));
    EXPECT_TRUE(sorvi.print(QStringLiteral("latestSnapshotLine"), QStringLiteral("text")).startsWith(QStringLiteral("Last snapshot ")));
    EXPECT_EQ(sorvi.print(page, QStringLiteral("growth.rows.length")), QStringLiteral("1"));

    // Record Snapshot adds one to the file.
    ASSERT_TRUE(sorvi.click(QStringLiteral("recordButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(page, QStringLiteral("pageModel.snapshotCount"), QStringLiteral("4"), 60000)) << sorvi.transcript();
    EXPECT_EQ(sorvi::status::StorageHistoryStore(snapshotFile()).load().size(), 4u);

    // Export: the save panel is answered with a path outside the home.
    const std::string exported = m_root / "exports/cleanup-history.json";
    ASSERT_TRUE(sorvi.click(QStringLiteral("exportButton"))) << sorvi.transcript();
    // The panel opens once the page has asked for it. A window that stopped answering (blocked
    // on the FIFO) ends the attempts at its first unanswered command, and the session kills it.
    bool answered = false;
    bool frozen = false;
    QElapsedTimer clock;
    clock.start();
    while (!answered && !frozen && clock.elapsed() < 30000) {
        const QString answer = sorvi.run(QStringLiteral("answer-save ") + QString::fromStdString(exported), 10000);
        answered = !answer.startsWith(QStringLiteral("error"));
        frozen = answer.startsWith(QStringLiteral("error no answer"));
        if (!answered && !frozen) frozen = sorvi.run(QStringLiteral("wait 200"), 10000).startsWith(QStringLiteral("error"));
    }
    ASSERT_FALSE(frozen) << "the window stopped answering after Export\n" << sorvi.transcript();
    ASSERT_TRUE(answered) << sorvi.transcript();
    for (int attempt = 0; attempt < 50 && !fs::exists(exported); ++attempt) sorvi.run(QStringLiteral("wait 200"));
    const std::string text = sorvi::testing::readFileText(exported);
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    ASSERT_FALSE(document.isNull()) << text << sorvi.transcript();
    EXPECT_NE(text.find("\n  "), std::string::npos) << text;
    EXPECT_NE(text.find("\"recordedAt\": \"20"), std::string::npos) << text;
    EXPECT_NE(text.find("00000000-0000-4000-9000-000000000001"), std::string::npos) << text;
    EXPECT_EQ(sorvi.print(page, QStringLiteral("visible")), QStringLiteral("true")) << "the window answers after the export";

    // Clearing the snapshots asks, then removes their file only.
    ASSERT_TRUE(sorvi.click(QStringLiteral("clearSnapshotsButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("confirmClearSnapshots"), QStringLiteral("visible"), QStringLiteral("true"), 10000))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("confirmClearSnapshots"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(page, QStringLiteral("pageModel.snapshotCount"), QStringLiteral("0"), 10000)) << sorvi.transcript();
    EXPECT_FALSE(fs::exists(snapshotFile()));
    EXPECT_EQ(sorvi::testing::readFileText(historyFile()), historyBytes);
    EXPECT_EQ(sorvi.print(page, QStringLiteral("pageModel.cleanupEventCount")), QStringLiteral("2"));
    sorvi.run(QStringLiteral("quit"));
    EXPECT_LE(sorvi.standardError().count(QStringLiteral("user folders file is ignored")), 1) << sorvi.transcript();

    // The user-dirs file as it was (a FIFO is no tree entry to compare, and nobody would write it).
    ASSERT_EQ(::unlink(userDirsFile().c_str()), 0);
    m_root.writeFile("home/.config/user-dirs.dirs", kUserDirs);

    // Nothing else changed: the application's own folders aside, only the export is new.
    const TreeState after = describeTree(m_root.path());
    // The save panel (Qt's file dialog) keeps its own state in QtProject.conf and makes the
    // cache folder.
    const auto ownedToo = [](const std::string& relative) {
        return relative == "exports/cleanup-history.json" || relative == "home/.config/QtProject.conf" ||
               isAtOrBelow(relative, "home/.cache");
    };
    EXPECT_EQ(m_root.unexpectedChanges(before, after, {}, ownedToo), std::vector<std::string>{});
    EXPECT_EQ(subtree(after, "home/Documents"), subtree(before, "home/Documents"));
    EXPECT_EQ(subtree(after, "home/Downloads"), subtree(before, "home/Downloads"));
}

}  // namespace
