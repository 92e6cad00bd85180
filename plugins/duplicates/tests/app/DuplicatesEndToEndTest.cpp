// Duplicates through the real Sorvi executable, offscreen, in a temporary home laid out the way
// Linux keeps one: the page opens on the XDG download folder, the scan finds a.bin, its copy and a
// hard link to it (b.bin is unique), the default selection is the copy, confirming moves only the
// copy to the Trash (read back with trash-cli) and the group leaves the list; a copy changed
// between a later scan and its confirmation is skipped and stays. Nothing else changes.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "app/testing/FeatureEndToEnd.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi::testing::automation;

// Each test gets its own temporary home, filled before the app starts. The static helpers drive a
// running session by object name and property, so they depend on the names the page's interface
// gives its objects.
class DuplicatesEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root.writeFile("home/.config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
        m_root.writeFile("home/Downloads/a.bin", std::string(6000, 'a'));
        m_root.writeFile("home/Downloads/sub/a-copy.bin", std::string(6000, 'a'));
        m_root.writeFile("home/Downloads/b.bin", std::string(6000, 'b'));
        // The hard link gives a.bin a second name for the same data, so the folder holds three
        // equal paths but only two separate files with that content.
        ASSERT_EQ(::link((m_root / "home/Downloads/a.bin").c_str(), (m_root / "home/Downloads/a-link.bin").c_str()), 0);
        // The copy is older, so a.bin is the one kept by default.
        fs::last_write_time(m_root / "home/Downloads/sub/a-copy.bin",
                            fs::last_write_time(m_root / "home/Downloads/a.bin") - std::chrono::hours(24));
        // The stored destination is permanent deletion, yet the first test expects the copy in the
        // trash list. It would fail if the page's removal followed this setting.
        m_root.writeSettings({"duplicates"}, "\"cleanupDestination\": {\"string\": \"permanent\"}");
    }

    [[nodiscard]] std::string home() const { return m_root.home(); }

    // The page hands over its selection as a JSON array of paths. Turning it into a set makes the
    // comparisons independent of the order in which the page lists them.
    static std::set<std::string> selected(SorviSession& sorvi) {
        return stringSet(jsonStrings(
            QJsonDocument::fromJson(sorvi.print(QStringLiteral("duplicatesPage"), QStringLiteral("selectedPathsJson")).toUtf8())
                .array()));
    }

    static bool scan(SorviSession& sorvi) {
        return sorvi.click(QStringLiteral("scanButton")) &&
               sorvi.waitFor(QStringLiteral("duplicatesPage"), QStringLiteral("scanFinished"), QStringLiteral("true"), 120000);
    }

    // Confirms the page's selection and answers the receipt that follows.
    static QJsonObject confirm(SorviSession& sorvi, const std::function<void()>& beforeConfirming = {}) {
        // The receipt is read before anything is clicked, because a second confirmation in the
        // same session starts with the first one's receipt still showing. Waiting for a change
        // from this text tells the new receipt from the old.
        const QString before = sorvi.print(QStringLiteral("duplicatesPage"), QStringLiteral("receiptJson"));
        if (!sorvi.click(QStringLiteral("commitButton"))) return {};
        if (!sorvi.waitFor(QStringLiteral("confirmationTitle"), QStringLiteral("visible"), QStringLiteral("true"), 10000)) return {};
        // The hook runs while the confirmation is on screen and before it is accepted, so a file
        // changed here differs from what the scan saw and the removal has to notice it.
        if (beforeConfirming) beforeConfirming();
        if (!sorvi.click(QStringLiteral("confirmTrash"))) return {};
        if (!sorvi.waitForChange(QStringLiteral("duplicatesPage"), QStringLiteral("receiptJson"), before, 60000)) return {};
        // Callers read the group count and the selection right after this returns, so the page
        // must again report a finished scan first. A step that fails earlier returns an empty
        // object, whose succeededCount reads as 0.
        if (!sorvi.waitFor(QStringLiteral("duplicatesPage"), QStringLiteral("scanFinished"), QStringLiteral("true"), 60000)) return {};
        return QJsonDocument::fromJson(sorvi.print(QStringLiteral("duplicatesPage"), QStringLiteral("receiptJson")).toUtf8())
            .object();
    }

    FixtureHome m_root{"sorvi-duplicates-e2e"};
};

TEST_F(DuplicatesEndToEndTest, TheCopyGoesToTheTrashAndEveryGroupKeepsAFile) {
    // The snapshot is taken before the app starts, so whatever the app writes during the session
    // shows up in the comparison at the end.
    const TreeState before = describeTree(m_root.path());
    const std::string a = home() + "/Downloads/a.bin";
    const std::string copy = home() + "/Downloads/sub/a-copy.bin";
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    ASSERT_FALSE(sorvi.run(QStringLiteral("key Ctrl+0")).startsWith(QStringLiteral("error"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:duplicates"), 10000))
        << sorvi.transcript();
    // The folder comes from the XDG entry written in SetUp, as the test has chosen none.
    EXPECT_EQ(sorvi.print(QStringLiteral("folderRow"), QStringLiteral("path")), QString::fromStdString(home() + "/Downloads"));

    ASSERT_TRUE(scan(sorvi)) << sorvi.transcript();
    EXPECT_EQ(sorvi.print(QStringLiteral("duplicatesPage"), QStringLiteral("groupCountShown")), QStringLiteral("1"));
    EXPECT_EQ(selected(sorvi), std::set<std::string>{copy}) << sorvi.transcript();

    const QJsonObject moved = confirm(sorvi);
    EXPECT_EQ(moved[QStringLiteral("succeededCount")].toInteger(), 1) << sorvi.transcript();
    // The trash list is compared by original path, so this also checks that the Trash recorded
    // where the copy came from.
    EXPECT_EQ(m_root.trashList(), std::set<std::string>{copy});
    // Two names are left, a.bin and a-link.bin, but they share one file, so they no longer make a
    // group.
    EXPECT_EQ(sorvi.print(QStringLiteral("duplicatesPage"), QStringLiteral("groupCountShown")), QStringLiteral("0"));
    EXPECT_TRUE(selected(sorvi).empty());

    // A new pair, scanned, then changed before the confirmation: skipped, and it stays.
    m_root.writeFile("home/Downloads/d.bin", std::string(7000, 'd'));
    m_root.writeFile("home/Downloads/sub/d-copy.bin", std::string(7000, 'd'));
    // Dating the copy 24 hours back makes d.bin the one kept, so the default selection is again a
    // single known path.
    fs::last_write_time(m_root / "home/Downloads/sub/d-copy.bin",
                        fs::last_write_time(m_root / "home/Downloads/d.bin") - std::chrono::hours(24));
    const std::string dCopy = home() + "/Downloads/sub/d-copy.bin";
    ASSERT_TRUE(scan(sorvi)) << sorvi.transcript();
    EXPECT_EQ(selected(sorvi), std::set<std::string>{dCopy}) << sorvi.transcript();
    // Appending six characters takes the file from 7000 to 7006 bytes. The temporary stream closes
    // at the end of the statement, so the change is on disk before the confirm button is clicked.
    const QJsonObject skipped = confirm(sorvi, [&] { std::ofstream(dCopy, std::ios::app) << "edited"; });
    const auto results = receiptItemResults(skipped);
    ASSERT_TRUE(results.contains(dCopy)) << sorvi.transcript();
    EXPECT_EQ(results.at(dCopy), (std::pair<std::string, std::string>{"skipped", "changed since scan"}));
    EXPECT_TRUE(fs::exists(dCopy));
    // The Trash still holds just the copy from the first round, so the skipped file did not reach
    // it.
    EXPECT_EQ(m_root.trashList(), std::set<std::string>{copy});
    // The app has to exit before the second snapshot, or it could still be writing while the tree
    // is read.
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();

    const TreeState after = describeTree(m_root.path());
    // This predicate compares full paths, while the next one takes paths relative to the fixture
    // root, such as home/Downloads/d.bin.
    const auto removed = [&](const std::string& path) { return path == copy; };
    // The pair made during the run is the test's own.
    const auto made = [](const std::string& relative) {
        // The app may also create files under the cache folder. A new file elsewhere in the tree
        // is not excused here.
        return relative == "home/Downloads/d.bin" || relative == "home/Downloads/sub/d-copy.bin" ||
               isAtOrBelow(relative, "home/.cache");
    };
    EXPECT_EQ(m_root.unexpectedChanges(before, after, removed, made), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(a));
}

// A system folder chosen through the folder chooser: the scan enters none of its folders, and the
// page says that nothing was checked and why, in either language, instead of an empty result.
TEST_F(DuplicatesEndToEndTest, ASystemFolderIsShownAsNotCheckedNeverAsClean) {
    // One row holds a language code and the texts expected in it. The scope line is checked by its
    // ending alone, since the number of folders left out depends on the machine's /usr.
    struct Language {
        QString code;
        QString title, subtitle, scopeEnd;
    };
    const std::vector<Language> languages{
        {QStringLiteral("en"), QStringLiteral("Nothing Was Checked"),
         QStringLiteral("Duplicate scans leave system folders out, and this folder has no other files to compare. Choose "
                        "a folder of your own."),
         QStringLiteral(" system folders left out")},
        {QStringLiteral("zh_CN"), QStringLiteral("没有检查任何文件"),
         QStringLiteral("重复文件扫描不进入系统文件夹，而这个文件夹里没有其他可比较的文件。请选择你自己的文件夹。"),
         QStringLiteral(" 个系统文件夹")},
    };
    // The language is passed in the environment at start, so each one needs a session of its own.
    for (const Language& language : languages) {
        SCOPED_TRACE(language.code.toStdString());
        SorviSession sorvi;
        ASSERT_TRUE(sorvi.start(m_root.environment(language.code))) << sorvi.transcript();
        ASSERT_FALSE(sorvi.run(QStringLiteral("key Ctrl+0")).startsWith(QStringLiteral("error"))) << sorvi.transcript();
        ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:duplicates"), 10000))
            << sorvi.transcript();
        ASSERT_TRUE(sorvi.click(QStringLiteral("folderRow/chooseButton"))) << sorvi.transcript();
        bool answered = false;
        // The chooser may not be ready right after the click, so the answer is retried while the
        // command reports an error: 50 attempts with 200 ms between them, about ten seconds of
        // waiting.
        for (int attempt = 0; attempt < 50 && !answered; ++attempt) {
            answered = !sorvi.run(QStringLiteral("panel /usr")).startsWith(QStringLiteral("error"));
            if (!answered) (void)sorvi.run(QStringLiteral("wait 200"));
        }
        ASSERT_TRUE(answered) << sorvi.transcript();
        ASSERT_TRUE(sorvi.waitFor(QStringLiteral("folderRow"), QStringLiteral("path"), QStringLiteral("/usr"), 10000))
            << sorvi.transcript();
        ASSERT_TRUE(scan(sorvi)) << sorvi.transcript();
        const auto shown = [&](const char* object, const char* property) {
            return sorvi.print(QString::fromLatin1(object), QString::fromLatin1(property)).toStdString();
        };
        // The subtitle is checked twice, in the page's model and in the empty state on display, so
        // a text that is right in the model but not passed on still fails.
        EXPECT_EQ(shown("duplicatesPage", "pageModel.emptySubtitle"), language.subtitle.toStdString());
        EXPECT_EQ(shown("nothingFound/emptyState", "title"), language.title.toStdString());
        EXPECT_EQ(shown("nothingFound/emptyState", "subtitle"), language.subtitle.toStdString());
        // The warning symbol sets this state apart from a scan that compared files and found no
        // duplicates.
        EXPECT_EQ(shown("nothingFound/emptyState", "systemImage"), "exclamationmark.triangle");
        EXPECT_TRUE(QString::fromStdString(shown("duplicatesPage", "pageModel.scopeDetail")).endsWith(language.scopeEnd))
            << shown("duplicatesPage", "pageModel.scopeDetail");
        EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();
    }
}

}  // namespace
