// Photo Cleanup through the real Sorvi executable, offscreen, in a temporary home laid out the
// way Linux keeps one: the page starts with the XDG Pictures folder, the test adds its
// Screenshots folder through the folder chooser, scans, opens the screenshots, selects them
// all and confirms the removal from the action bar's sheet. The Trash (read back with
// trash-cli) then holds exactly the photos that were marked, the done banner shows, and every
// other file (the link to an outside image and the image itself included) is unchanged.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "app/testing/FeatureEndToEnd.h"
#include "plugins/photo-cleanup/testing/PhotoFixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi::testing::automation;
namespace fixtures = sorvi::photocleanup::fixtures;

std::string exifDate(const QDateTime& when) { return when.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString(); }

class PhotoCleanupEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root.writeFile("home/.config/user-dirs.dirs",
                         "XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                         "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
        m_root.makeDir("home/Pictures/Screenshots");
        m_root.makeDir("outside");
        m_root.writeFile("home/Documents/notes.txt", "notes", 300);
        // A burst of three near-duplicates, a blurred photo and a plain one.
        const QDateTime may(QDate(2024, 5, 4), QTime(9, 30, 0));
        const QImage beach = fixtures::makeScene(7);
        write("home/Pictures/IMG_1001.jpg", beach, may);
        write("home/Pictures/IMG_1002.jpg", fixtures::shiftedVariant(beach, 4, 3), may.addSecs(1));
        write("home/Pictures/IMG_1003.jpg", fixtures::brightenedVariant(beach, 20), may.addSecs(2));
        write("home/Pictures/IMG_3001.jpg", fixtures::blurredVariant(fixtures::makeScene(41), 6), may.addDays(30));
        write("home/Pictures/IMG_4001.jpg", fixtures::makeScene(53), may.addDays(60));
        // An image outside the home and a link to it among the photos: never read, never moved.
        write("outside/photo.jpg", fixtures::makeScene(71), may.addDays(90));
        m_root.makeSymlink(m_root / "outside/photo.jpg", "home/Pictures/outside.jpg");
        // Screenshots named as the desktop names them: two old ones and a recent one.
        write("home/Pictures/Screenshots/Screenshot From 2024-01-02 10-00-00.png", fixtures::makeScene(31),
              QDateTime(QDate(2024, 1, 2), QTime(10, 0, 0)), "png");
        write("home/Pictures/Screenshots/Screenshot From 2024-02-11 18-20-05.png", fixtures::makeScene(37),
              QDateTime(QDate(2024, 2, 11), QTime(18, 20, 5)), "png");
        const QDateTime recent = QDateTime::currentDateTime().addDays(-2);
        write("home/Pictures/Screenshots/Screenshot From " +
                  recent.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")).toStdString() + ".png",
              fixtures::makeScene(43), recent, "png");
        m_root.writeSettings({"photoCleanup"});
    }

    void write(const std::string& relative, const QImage& image, const QDateTime& when, const char* format = "jpeg") const {
        const std::string path = m_root / relative;
        fixtures::writeImage(path, image, format);
        fixtures::writeExif(path, {exifDate(when), std::nullopt, std::nullopt});
    }

    [[nodiscard]] std::string pictures() const { return m_root.home() + "/Pictures"; }

    static std::set<std::string> selected(SorviSession& sorvi) {
        return stringSet(jsonStrings(
            QJsonDocument::fromJson(sorvi.print(QStringLiteral("photoCleanupPage"), QStringLiteral("selectedPathsJson")).toUtf8())
                .array()));
    }

    FixtureHome m_root{"sorvi-photo-cleanup-e2e"};
};

TEST_F(PhotoCleanupEndToEndTest, TheMarkedPhotosGoToTheTrashAndNothingElseChanges) {
    const TreeState before = describeTree(m_root.path());
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("sidebarRow-plugin:photoCleanup"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:photoCleanup"), 10000))
        << sorvi.transcript();
    EXPECT_EQ(sorvi.print(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.folders")),
              QString::fromStdString(pictures()))
        << "the XDG Pictures folder is there from the start";
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("intro"), QStringLiteral("visible"), QStringLiteral("true"), 10000));

    // The Screenshots folder, through the folder chooser.
    ASSERT_TRUE(sorvi.click(QStringLiteral("addFolderButton"))) << sorvi.transcript();
    bool answered = false;
    for (int attempt = 0; attempt < 50 && !answered; ++attempt) {
        answered = !sorvi.run(QStringLiteral("panel ") + QString::fromStdString(pictures() + "/Screenshots")).startsWith(QStringLiteral("error"));
        if (!answered) (void)sorvi.run(QStringLiteral("wait 200"));
    }
    ASSERT_TRUE(answered) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.folders.length"), QStringLiteral("2"), 10000))
        << sorvi.transcript();

    ASSERT_TRUE(sorvi.click(QStringLiteral("scanButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.hasReport"), QStringLiteral("true"), 120000))
        << sorvi.transcript();
    EXPECT_EQ(sorvi.print(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.photoCount")), QStringLiteral("8"))
        << "five photos and three screenshots; the link is not a photo";
    EXPECT_EQ(sorvi.print(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.category")), QStringLiteral("similar"));
    const std::set<std::string> byDefault = selected(sorvi);
    EXPECT_EQ(byDefault.size(), 4u) << "two of the burst and the two old screenshots";

    ASSERT_TRUE(sorvi.click(QStringLiteral("categoryTile_screenshots"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.category"), QStringLiteral("screenshots"), 10000));
    ASSERT_TRUE(sorvi.click(QStringLiteral("selectAllButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.selectedCount"), QStringLiteral("5"), 10000))
        << sorvi.transcript();
    const std::set<std::string> marked = selected(sorvi);
    for (const auto& path : marked) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(std::count_if(marked.begin(), marked.end(), [&](const std::string& path) {
                  return isAtOrBelow(path, pictures() + "/Screenshots");
              }),
              3);

    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("actionBar"), QStringLiteral("opacity"), QStringLiteral("1"), 10000)) << sorvi.transcript();
    EXPECT_EQ(sorvi.print(QStringLiteral("actionBarCount"), QStringLiteral("text")), QStringLiteral("5 selected"));
    ASSERT_TRUE(sorvi.click(QStringLiteral("actionBarRemove"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("removalTitle"), QStringLiteral("text"), QStringLiteral("Remove 5 items?"), 10000))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("removalConfirm"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.hasLastCleanup"), QStringLiteral("true"), 60000))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("doneBanner"), QStringLiteral("visible"), QStringLiteral("true"), 10000)) << sorvi.transcript();
    EXPECT_EQ(sorvi.print(QStringLiteral("doneWhere"), QStringLiteral("text")),
              QStringLiteral("They are in the Trash; space frees up once you empty it."));
    EXPECT_EQ(sorvi.print(QStringLiteral("doneTitle"), QStringLiteral("text")).left(16), QStringLiteral("Cleaned 5 items,"));
    EXPECT_EQ(m_root.trashList(), marked);
    EXPECT_TRUE(selected(sorvi).empty());
    EXPECT_EQ(sorvi.print(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.photoCount")), QStringLiteral("3"));
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();

    const TreeState after = describeTree(m_root.path());
    EXPECT_EQ(m_root.unexpectedChanges(before, after, [&](const std::string& path) { return marked.contains(path); },
                                       [](const std::string& relative) {
                                           // Qt's file panel keeps its last folder in its own file.
                                           return isAtOrBelow(relative, "home/.cache") || relative == "home/.config/QtProject.conf";
                                       }),
              std::vector<std::string>{});
    EXPECT_EQ(subtree(after, "outside"), subtree(before, "outside"));
    // The tree description names a link by where it leads: the link itself is checked here.
    const std::string link = pictures() + "/outside.jpg";
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(fs::read_symlink(link).string(), m_root / "outside/photo.jpg");
}

}  // namespace
