// Storage Analysis through the real Sorvi executable, offscreen, in a temporary home laid out the
// way Linux keeps one: the home is analysed by the engine and the scanning worker, a folder with
// more than 80 children is opened from the index, one folder is moved to the Trash through the
// confirmation, a folder on the protection list is refused with that reason, and the old
// downloads notice is shown. The Trash is read back with trash-cli. Everything the application
// reads or writes lies in the temporary folder.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>

#include "app/testing/FeatureEndToEnd.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi::testing::automation;

const QString kPage = QStringLiteral("storageAnalysisPage");

class StorageAnalysisEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Files of known sizes, written out so their blocks are allocated.
        file("Videos/holiday.mp4", 6'000'000);
        file("big-file.bin", 4'000'000);
        file("Projects/app/build/app.bin", 3'000'000);
        file("Documents/report.pdf", 2'200'000);
        file("a_b/inside.bin", 1'500'000);
        file("aXb/inside.bin", 1'400'000);
        file("100%/inside.bin", 1'300'000);
        // A sparse file: large to the eye, nearly nothing on disk.
        m_root.makeDir("home/Sparse");
        {
            std::FILE* sparse = std::fopen((m_root / "home/Sparse/disk.img").c_str(), "wb");
            ASSERT_NE(sparse, nullptr);
            ASSERT_EQ(::ftruncate(::fileno(sparse), 200'000'000), 0);
            std::fclose(sparse);
        }
        // A hard-linked pair: its blocks count once.
        file("Links/first.bin", 2'000'000);
        fs::create_hard_link(m_root / "home/Links/first.bin", m_root / "home/Links/second.bin");
        // A folder with more children than a list shows, each a folder of its own size.
        for (int i = 0; i < 90; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "Many/child%02d/data.bin", i);
            file(name, 8192 * static_cast<std::size_t>(i + 1));
        }
        // Downloads older than 90 days.
        file("Downloads/old-installer.iso", 1'200'000);
        file("Downloads/old-notes.txt", 40'000);
        const std::time_t old = std::time(nullptr) - 200 * 24 * 3600;
        for (const char* name : {"home/Downloads/old-installer.iso", "home/Downloads/old-notes.txt"}) {
            const struct timeval times[2] = {{old, 0}, {old, 0}};
            ASSERT_EQ(::utimes((m_root / name).c_str(), times), 0);
        }
        // A folder on the protection list.
        file("Keep/precious.bin", 1'100'000);
        m_root.writeFile("home/.config/sorvi/whitelist", m_root.home() + "/Keep\n");
        m_root.writeSettings({"analyze"});
    }

    void file(const std::string& relative, std::size_t size) { m_root.writeFile("home/" + relative, std::string(size, 'x')); }

    [[nodiscard]] std::string home() const { return m_root.home(); }

    static std::vector<std::pair<std::string, qint64>> rows(SorviSession& sorvi) {
        std::vector<std::pair<std::string, qint64>> out;
        for (const QJsonValue& row : QJsonDocument::fromJson(sorvi.print(kPage, QStringLiteral("rowsJson")).toUtf8()).array()) {
            out.emplace_back(row[QStringLiteral("path")].toString().toStdString(),
                             static_cast<qint64>(row[QStringLiteral("size")].toDouble()));
        }
        return out;
    }
    static std::set<std::string> rowPaths(SorviSession& sorvi) {
        std::set<std::string> out;
        for (const auto& [path, size] : rows(sorvi)) out.insert(path);
        return out;
    }
    static bool sortedBySize(const std::vector<std::pair<std::string, qint64>>& list) {
        for (std::size_t i = 1; i < list.size(); ++i) {
            if (list[i - 1].second < list[i].second) return false;
        }
        return true;
    }

    // Asks to move the row of `path` to the Trash and confirms; returns the confirmation's text.
    static QString confirmMove(SorviSession& sorvi, const std::string& path) {
        if (sorvi.run(QStringLiteral("set ") + kPage + QStringLiteral(" pendingTrashPath ") + QString::fromStdString(path))
                .startsWith(QStringLiteral("error")))
            return {};
        if (!sorvi.waitFor(QStringLiteral("trashConfirm"), QStringLiteral("visible"), QStringLiteral("true"), 10000)) return {};
        const QString message =
            QJsonDocument::fromJson(sorvi.print(kPage, QStringLiteral("trashMessageJson")).toUtf8()).array().at(0).toString();
        if (!sorvi.click(QStringLiteral("trashConfirm"))) return {};
        return message;
    }

    FixtureHome m_root{"sorvi-analysis-e2e"};
};

TEST_F(StorageAnalysisEndToEndTest, AnalysesBrowsesMovesOneFolderAndRefusesAProtectedOne) {
    const TreeState before = describeTree(m_root.path());
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    ASSERT_FALSE(sorvi.run(QStringLiteral("key Ctrl+6")).startsWith(QStringLiteral("error"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:analyze"), 10000))
        << sorvi.transcript();
    EXPECT_EQ(sorvi.print(kPage, QStringLiteral("locationPath")), QString::fromStdString(home()));

    // The old downloads notice.
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("noticesChip"), QStringLiteral("visible"), QStringLiteral("true"), 120000))
        << sorvi.transcript();
    EXPECT_TRUE(sorvi.print(kPage, QStringLiteral("noticesJson")).contains(QStringLiteral("staleDownloads")))
        << sorvi.transcript();

    // Analyse the home: its children by size.
    ASSERT_TRUE(sorvi.click(QStringLiteral("analyzeButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(kPage, QStringLiteral("browsing"), QStringLiteral("true"), 120000)) << sorvi.transcript();
    const auto top = rows(sorvi);
    EXPECT_TRUE(sortedBySize(top)) << sorvi.print(kPage, QStringLiteral("rowsJson")).toStdString();
    EXPECT_LE(top.size(), 80u);
    const std::set<std::string> topPaths = rowPaths(sorvi);
    for (const char* name : {"/big-file.bin", "/Videos", "/Many", "/a_b", "/aXb", "/100%", "/Keep", "/Sparse", "/Links"}) {
        EXPECT_TRUE(topPaths.contains(home() + name)) << name;
    }
    for (const auto& [path, size] : top) {
        // The sparse file's folder holds almost nothing on disk; the linked pair counts once.
        if (path == home() + "/Sparse") {
            EXPECT_LT(size, 1'000'000);
        }
        if (path == home() + "/Links") {
            EXPECT_LT(size, 3'000'000);
        }
    }

    // Open the folder with 90 children from the index: the 80 largest, by size.
    ASSERT_FALSE(sorvi.run(QStringLiteral("set ") + kPage + QStringLiteral(" openedFolder ") +
                           QString::fromStdString(home() + "/Many"))
                     .startsWith(QStringLiteral("error")));
    ASSERT_TRUE(sorvi.waitFor(kPage, QStringLiteral("locationPath"), QString::fromStdString(home() + "/Many"), 20000))
        << sorvi.transcript();
    const auto many = rows(sorvi);
    EXPECT_EQ(many.size(), 80u);
    EXPECT_TRUE(sortedBySize(many));
    ASSERT_FALSE(many.empty());
    EXPECT_EQ(many.front().first, home() + "/Many/child89");
    ASSERT_TRUE(sorvi.click(QStringLiteral("upButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(kPage, QStringLiteral("locationPath"), QString::fromStdString(home()), 20000));

    // Move a_b to the Trash through the confirmation: exactly it is gone; aXb and 100% stay.
    const std::string moved = home() + "/a_b";
    const QString before1 = sorvi.print(kPage, QStringLiteral("receiptJson"));
    const QString message = confirmMove(sorvi, moved);
    EXPECT_TRUE(message.startsWith(QStringLiteral("~/a_b\nDisk usage about "))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral(". The item moves to Trash, which does not mean space was immediately reclaimed.")))
        << message.toStdString();
    ASSERT_TRUE(sorvi.waitForChange(kPage, QStringLiteral("receiptJson"), before1, 60000)) << sorvi.transcript();
    const auto results = receiptItemResults(QJsonDocument::fromJson(sorvi.print(kPage, QStringLiteral("receiptJson")).toUtf8()).object());
    EXPECT_EQ(results.at(moved).first, "succeeded");
    EXPECT_EQ(m_root.trashList(), (std::set<std::string>{moved}));
    ASSERT_TRUE(sorvi.waitFor(kPage, QStringLiteral("browsing"), QStringLiteral("true"), 20000));
    const std::set<std::string> after1 = rowPaths(sorvi);
    EXPECT_FALSE(after1.contains(moved));
    EXPECT_TRUE(after1.contains(home() + "/aXb"));
    EXPECT_TRUE(after1.contains(home() + "/100%"));
    EXPECT_EQ(after1.size() + 1, topPaths.size());

    // A file next: exactly the two are in the Trash.
    const std::string movedFile = home() + "/big-file.bin";
    const QString beforeFile = sorvi.print(kPage, QStringLiteral("receiptJson"));
    EXPECT_FALSE(confirmMove(sorvi, movedFile).isEmpty()) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitForChange(kPage, QStringLiteral("receiptJson"), beforeFile, 60000)) << sorvi.transcript();
    EXPECT_EQ(m_root.trashList(), (std::set<std::string>{moved, movedFile}));
    ASSERT_TRUE(sorvi.waitFor(kPage, QStringLiteral("browsing"), QStringLiteral("true"), 20000));
    EXPECT_FALSE(rowPaths(sorvi).contains(movedFile));

    // The protected folder is refused, and the alert says why.
    const std::string kept = home() + "/Keep";
    const QString before2 = sorvi.print(kPage, QStringLiteral("receiptJson"));
    EXPECT_FALSE(confirmMove(sorvi, kept).isEmpty()) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitForChange(kPage, QStringLiteral("receiptJson"), before2, 60000)) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("alertOk"), QStringLiteral("visible"), QStringLiteral("true"), 10000))
        << sorvi.transcript();
    const QString alert = sorvi.print(QStringLiteral("alertText"), QStringLiteral("text"));
    EXPECT_TRUE(alert.contains(QStringLiteral("Cleanup protection list"))) << alert.toStdString();
    ASSERT_TRUE(sorvi.click(QStringLiteral("alertOk")));
    EXPECT_TRUE(rowPaths(sorvi).contains(kept));
    EXPECT_TRUE(fs::exists(m_root / "home/Keep/precious.bin"));
    EXPECT_EQ(m_root.trashList(), (std::set<std::string>{moved, movedFile}));
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();

    // Everything else is as it was.
    const TreeState after = describeTree(m_root.path());
    const auto removed = [&](const std::string& path) { return isAtOrBelow(path, moved) || path == movedFile; };
    const auto cache = [](const std::string& relative) { return isAtOrBelow(relative, "home/.cache"); };
    EXPECT_EQ(m_root.unexpectedChanges(before, after, removed, cache), std::vector<std::string>{});
}

// A listed file deleted after the analysis and replaced under its name by another file of the
// same size and time (made at once in the same folder, where ext4 hands out the freed inode
// number again): moving its row to the Trash leaves the other file where it is.
TEST_F(StorageAnalysisEndToEndTest, ARowReplacedAfterTheAnalysisStays) {
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    ASSERT_FALSE(sorvi.run(QStringLiteral("key Ctrl+6")).startsWith(QStringLiteral("error"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:analyze"), 10000))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("analyzeButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(kPage, QStringLiteral("browsing"), QStringLiteral("true"), 120000)) << sorvi.transcript();
    const std::string path = home() + "/big-file.bin";
    ASSERT_TRUE(rowPaths(sorvi).contains(path));

    struct stat old {};
    ASSERT_EQ(::lstat(path.c_str(), &old), 0);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ::sorvi::testing::writeFileAt(path, std::string(static_cast<std::size_t>(old.st_size), 'n'));
    const timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    struct stat now {};
    ASSERT_EQ(::lstat(path.c_str(), &now), 0);
    RecordProperty("inodeNumberReused", now.st_ino == old.st_ino ? "yes" : "no");
    const TreeState before = describeTree(m_root.path());

    const QString receiptBefore = sorvi.print(kPage, QStringLiteral("receiptJson"));
    EXPECT_FALSE(confirmMove(sorvi, path).isEmpty()) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitForChange(kPage, QStringLiteral("receiptJson"), receiptBefore, 60000)) << sorvi.transcript();
    const auto results = receiptItemResults(QJsonDocument::fromJson(sorvi.print(kPage, QStringLiteral("receiptJson")).toUtf8()).object());
    EXPECT_EQ(results.at(path).first, "skipped");
    EXPECT_TRUE(m_root.trashList().empty());
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();
    const TreeState after = describeTree(m_root.path());
    EXPECT_EQ(m_root.unexpectedChanges(before, after, [](const std::string&) { return false; },
                                       [](const std::string& relative) { return isAtOrBelow(relative, "home/.cache"); }),
              std::vector<std::string>{});
}

// The numbers help and the notices, each opened from the keyboard, hold it (Tab stays inside)
// and Escape gives the focus back to their button with its ring. With SORVI_ANALYSIS_SHOTS naming
// a folder, it runs in English and Chinese, light and dark, and keeps a picture of each open
// popup there (for looking at them).
TEST_F(StorageAnalysisEndToEndTest, TheHelpAndTheNoticesHoldTheKeyboard) {
    const QString shots = qEnvironmentVariable("SORVI_ANALYSIS_SHOTS");
    std::vector<std::pair<QString, bool>> variants{{QStringLiteral("en"), false}};
    if (!shots.isEmpty()) variants = {{QStringLiteral("en"), false}, {QStringLiteral("en"), true}, {QStringLiteral("zh_CN"), false}, {QStringLiteral("zh_CN"), true}};
    for (const auto& [language, dark] : variants) {
        SorviSession sorvi;
        ASSERT_TRUE(sorvi.start(m_root.environment(language))) << sorvi.transcript();
        if (dark) (void)sorvi.run(QStringLiteral("set Theme dark true"));
        ASSERT_FALSE(sorvi.run(QStringLiteral("key Ctrl+6")).startsWith(QStringLiteral("error"))) << sorvi.transcript();
        ASSERT_TRUE(sorvi.waitFor(QStringLiteral("noticesChip"), QStringLiteral("visible"), QStringLiteral("true"), 120000))
            << sorvi.transcript();
        for (const auto& [button, popup] : {std::pair{QStringLiteral("numbersHelpButton"), QStringLiteral("numbersHelpPopup")},
                                            std::pair{QStringLiteral("noticesChip"), QStringLiteral("noticesPopup")}}) {
            ASSERT_FALSE(sorvi.run(QStringLiteral("tab-to ") + button).startsWith(QStringLiteral("error"))) << sorvi.transcript();
            ASSERT_FALSE(sorvi.run(QStringLiteral("key Space")).startsWith(QStringLiteral("error")));
            ASSERT_TRUE(sorvi.waitFor(popup, QStringLiteral("hasKeyboard"), QStringLiteral("true"), 10000)) << sorvi.transcript();
            if (!shots.isEmpty()) {
                (void)sorvi.run(QStringLiteral("snapshot ") + shots + QLatin1Char('/') + language + (dark ? QStringLiteral("-dark-") : QStringLiteral("-light-")) +
                                popup + QStringLiteral(".png"));
            }
            for (int i = 0; i < 3; ++i) {
                (void)sorvi.run(QStringLiteral("key Tab"));
                EXPECT_EQ(sorvi.print(popup, QStringLiteral("hasKeyboard")), QStringLiteral("true")) << popup.toStdString() << ": Tab left it";
            }
            (void)sorvi.run(QStringLiteral("key Escape"));
            ASSERT_TRUE(sorvi.waitFor(popup, QStringLiteral("visible"), QStringLiteral("false"), 10000)) << sorvi.transcript();
            EXPECT_EQ(sorvi.print(QStringLiteral("window"), QStringLiteral("activeFocusItem")), button);
            EXPECT_EQ(sorvi.print(QStringLiteral("window"), QStringLiteral("activeFocusItem.visualFocus")), QStringLiteral("true"))
                << button.toStdString() << " shows no ring";
        }
        (void)sorvi.run(QStringLiteral("quit"));
    }
}

}  // namespace
