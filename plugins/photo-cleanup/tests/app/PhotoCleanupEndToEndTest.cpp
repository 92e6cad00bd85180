// Photo Cleanup through the real Sorvi executable, offscreen, in a temporary home laid out the
// way Linux keeps one: the page starts with the XDG Pictures folder, the test adds its
// Screenshots folder through the folder chooser, scans, opens the screenshots, selects them
// all and confirms the removal from the action bar's sheet. The Trash (read back with
// trash-cli) then holds exactly the photos that were marked, the done banner shows, and every
// other file (the link to an outside image and the image itself included) is unchanged.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/testing/FeatureEndToEnd.h"
#include "plugins/photo-cleanup/testing/PhotoFixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi::testing::automation;
namespace fixtures = sorvi::photocleanup::fixtures;

std::string exifDate(const QDateTime& when) { return when.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString(); }

// The paths the page has marked for removal.
std::set<std::string> selectedPaths(SorviSession& sorvi) {
    return stringSet(jsonStrings(
        QJsonDocument::fromJson(sorvi.print(QStringLiteral("photoCleanupPage"), QStringLiteral("selectedPathsJson")).toUtf8())
            .array()));
}

// Answers the folder chooser with `folder`, asking again while it is not open yet.
bool answerFolderChooser(SorviSession& sorvi, const std::string& folder) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (!sorvi.run(QStringLiteral("panel ") + QString::fromStdString(folder)).startsWith(QStringLiteral("error"))) return true;
        (void)sorvi.run(QStringLiteral("wait 200"));
    }
    return false;
}

// Removes the marked photos from the action bar, through its sheet titled `title`; true once
// the removal has finished.
bool removeMarked(SorviSession& sorvi, const QString& title) {
    return sorvi.waitFor(QStringLiteral("actionBar"), QStringLiteral("opacity"), QStringLiteral("1"), 10000) &&
           sorvi.click(QStringLiteral("actionBarRemove")) &&
           sorvi.waitFor(QStringLiteral("removalTitle"), QStringLiteral("text"), title, 10000) &&
           sorvi.click(QStringLiteral("removalConfirm")) &&
           sorvi.waitFor(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.hasLastCleanup"), QStringLiteral("true"), 60000);
}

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

    static std::set<std::string> selected(SorviSession& sorvi) { return selectedPaths(sorvi); }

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
    ASSERT_TRUE(answerFolderChooser(sorvi, pictures() + "/Screenshots")) << sorvi.transcript();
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

// The burst reviewed one by one with the arrow keys: Left on each of its three photos marks the
// first two and keeps the last (every group keeps one); Return on the end screen goes back to
// the list, and the removal moves exactly the two marked photos to the Trash.
TEST_F(PhotoCleanupEndToEndTest, AReviewWithTheKeysMarksAllButOneOfTheBurstForTheTrash) {
    const TreeState before = describeTree(m_root.path());
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("sidebarRow-plugin:photoCleanup"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("intro"), QStringLiteral("visible"), QStringLiteral("true"), 10000))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("scanButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.hasReport"), QStringLiteral("true"), 120000))
        << sorvi.transcript();
    ASSERT_EQ(sorvi.print(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.category")), QStringLiteral("similar"));
    EXPECT_EQ(selected(sorvi).size(), 2u) << "the burst's two photos after its best";

    ASSERT_TRUE(sorvi.click(QStringLiteral("reviewButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("reviewPosition"), QStringLiteral("text"), QStringLiteral("1 / 3"), 10000))
        << sorvi.transcript();
    for (const char* position : {"2 / 3", "3 / 3"}) {
        ASSERT_FALSE(sorvi.run(QStringLiteral("key Left")).startsWith(QStringLiteral("error"))) << sorvi.transcript();
        ASSERT_TRUE(sorvi.waitFor(QStringLiteral("reviewPosition"), QStringLiteral("text"), QString::fromLatin1(position), 10000))
            << sorvi.transcript();
    }
    ASSERT_FALSE(sorvi.run(QStringLiteral("key Left")).startsWith(QStringLiteral("error"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("reviewEnd"), QStringLiteral("visible"), QStringLiteral("true"), 10000))
        << sorvi.transcript();
    EXPECT_TRUE(sorvi.print(QStringLiteral("reviewSummary"), QStringLiteral("text")).startsWith(QStringLiteral("Marked 2 items, about ")))
        << sorvi.transcript();
    ASSERT_FALSE(sorvi.run(QStringLiteral("key Return")).startsWith(QStringLiteral("error"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.hasReview"), QStringLiteral("false"), 10000))
        << sorvi.transcript();

    const std::set<std::string> burst{pictures() + "/IMG_1001.jpg", pictures() + "/IMG_1002.jpg", pictures() + "/IMG_1003.jpg"};
    const std::set<std::string> marked = selected(sorvi);
    ASSERT_EQ(marked.size(), 2u) << sorvi.transcript();
    for (const auto& path : marked) EXPECT_TRUE(burst.contains(path)) << path;

    ASSERT_TRUE(removeMarked(sorvi, QStringLiteral("Remove 2 items?"))) << sorvi.transcript();
    EXPECT_EQ(m_root.trashList(), marked);
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();

    // One photo of the burst stays, and every other file is as it was.
    int kept = 0;
    for (const auto& path : burst) kept += fs::exists(path) ? 1 : 0;
    EXPECT_EQ(kept, 1);
    const TreeState after = describeTree(m_root.path());
    EXPECT_EQ(m_root.unexpectedChanges(before, after, [&](const std::string& path) { return marked.contains(path); },
                                       [](const std::string& relative) { return isAtOrBelow(relative, "home/.cache"); }),
              std::vector<std::string>{});
}

// Homes laid out for one test each: the photos at a path of the test's own.
class PhotoCleanupPathsEndToEndTest : public ::testing::Test {
protected:
    void writePictures(const std::string& picturesDir) const {
        m_root.writeFile("home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/" + picturesDir + "\"\n");
        m_root.writeSettings({"photoCleanup"});
    }
    void write(const std::string& relative, const QImage& image, const QDateTime& when) const {
        const std::string path = m_root / relative;
        fixtures::writeImage(path, image, "jpeg");
        fixtures::writeExif(path, {exifDate(when), std::nullopt, std::nullopt});
    }
    static void openPage(SorviSession& sorvi) {
        ASSERT_TRUE(sorvi.click(QStringLiteral("sidebarRow-plugin:photoCleanup"))) << sorvi.transcript();
        ASSERT_TRUE(sorvi.waitFor(QStringLiteral("intro"), QStringLiteral("visible"), QStringLiteral("true"), 10000))
            << sorvi.transcript();
    }
    static void scan(SorviSession& sorvi) {
        ASSERT_TRUE(sorvi.click(QStringLiteral("scanButton"))) << sorvi.transcript();
        ASSERT_TRUE(sorvi.waitFor(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.hasReport"), QStringLiteral("true"), 120000))
            << sorvi.transcript();
    }

    FixtureHome m_root{"sorvi-photo-cleanup-paths-e2e"};
};

// The Pictures folder is a link to a folder on another disk, and the user adds that real folder
// too: its two shots of a burst are two photos, not four, and the burst keeps one of them. The
// removal moves exactly one file to the Trash; the other is still there.
TEST_F(PhotoCleanupPathsEndToEndTest, APhotoReachedThroughALinkedFolderAndItsTargetIsOnePhoto) {
    writePictures("Pictures");
    const QDateTime may(QDate(2024, 5, 4), QTime(9, 30, 0));
    const QImage beach = fixtures::makeScene(7);
    m_root.makeDir("home/Archive/Photos");
    write("home/Archive/Photos/IMG_1001.jpg", beach, may);
    write("home/Archive/Photos/IMG_1002.jpg", fixtures::shiftedVariant(beach, 4, 3), may.addSecs(1));
    m_root.makeSymlink(m_root / "home/Archive/Photos", "home/Pictures");
    const std::set<std::string> files{m_root / "home/Archive/Photos/IMG_1001.jpg", m_root / "home/Archive/Photos/IMG_1002.jpg"};
    const TreeState before = describeTree(m_root.path());

    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    openPage(sorvi);
    ASSERT_TRUE(sorvi.click(QStringLiteral("addFolderButton"))) << sorvi.transcript();
    ASSERT_TRUE(answerFolderChooser(sorvi, m_root / "home/Archive/Photos")) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.folders.length"), QStringLiteral("2"), 10000))
        << sorvi.transcript();
    scan(sorvi);
    EXPECT_EQ(sorvi.print(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.photoCount")), QStringLiteral("2"))
        << "each file once, though both folders lead to it";
    ASSERT_EQ(sorvi.print(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.category")), QStringLiteral("similar"));
    const std::set<std::string> marked = selectedPaths(sorvi);
    ASSERT_EQ(marked.size(), 1u) << "the burst's second shot";
    // Listed under the real folder: a removal takes no path through a link.
    EXPECT_TRUE(files.contains(*marked.begin())) << *marked.begin();

    ASSERT_TRUE(removeMarked(sorvi, QStringLiteral("Remove 1 item?"))) << sorvi.transcript();
    EXPECT_EQ(m_root.trashList(), marked)
        << sorvi.print(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.lastCleanup")).toStdString();
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();

    int kept = 0;
    for (const auto& path : files) kept += fs::exists(path) ? 1 : 0;
    EXPECT_EQ(kept, 1) << "the burst keeps one file";
    const TreeState after = describeTree(m_root.path());
    const auto removed = [&](const std::string& path) { return marked.contains(path); };
    EXPECT_EQ(m_root.unexpectedChanges(before, after, removed,
                                       [](const std::string& relative) {
                                           return isAtOrBelow(relative, "home/.cache") || relative == "home/.config/QtProject.conf";
                                       }),
              std::vector<std::string>{});
}

// A marked photo deleted after the scan and replaced under its name by another file of the same
// size and time (made at once in the same folder, where ext4 hands out the freed inode number
// again): the removal leaves the other file where it is, and nothing goes to the Trash.
TEST_F(PhotoCleanupPathsEndToEndTest, APhotoReplacedAfterItsScanStays) {
    writePictures("Pictures");
    const QDateTime may(QDate(2024, 5, 4), QTime(9, 30, 0));
    const QImage beach = fixtures::makeScene(7);
    m_root.makeDir("home/Pictures");
    write("home/Pictures/IMG_1001.jpg", beach, may);
    write("home/Pictures/IMG_1002.jpg", fixtures::shiftedVariant(beach, 4, 3), may.addSecs(1));

    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    openPage(sorvi);
    scan(sorvi);
    const std::set<std::string> marked = selectedPaths(sorvi);
    ASSERT_EQ(marked.size(), 1u) << "the burst's second shot";
    const std::string path = *marked.begin();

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

    ASSERT_TRUE(removeMarked(sorvi, QStringLiteral("Remove 1 item?"))) << sorvi.transcript();
    EXPECT_TRUE(m_root.trashList().empty()) << sorvi.transcript();
    EXPECT_EQ(::sorvi::testing::readFileText(path), std::string(static_cast<std::size_t>(old.st_size), 'n'));
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();
    const TreeState after = describeTree(m_root.path());
    EXPECT_EQ(m_root.unexpectedChanges(before, after, [](const std::string&) { return false; },
                                       [](const std::string& relative) { return isAtOrBelow(relative, "home/.cache"); }),
              std::vector<std::string>{});
}

// Every photo of a Pictures folder named in Chinese, one of them with a Cyrillic name, shows its
// picture in the tiles and on the review card, never the failure stand-in.
TEST_F(PhotoCleanupPathsEndToEndTest, PhotosWhosePathsAreNotAsciiShowTheirPictures) {
    writePictures("图片");
    const QDateTime may(QDate(2024, 5, 4), QTime(9, 30, 0));
    m_root.makeDir("home/图片");
    write("home/图片/Фото.jpg", fixtures::makeScene(11), may);
    write("home/图片/海滩 #2.jpg", fixtures::makeScene(23), may.addDays(40));

    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    openPage(sorvi);
    EXPECT_EQ(sorvi.print(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.folders")),
              QString::fromStdString(m_root.home() + "/图片"));
    scan(sorvi);
    ASSERT_EQ(sorvi.print(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.photoCount")), QStringLiteral("2"));
    ASSERT_EQ(sorvi.print(QStringLiteral("photoCleanupPage"), QStringLiteral("pageModel.category")), QStringLiteral("all"));
    EXPECT_TRUE(sorvi.waitFor(QStringLiteral("tileImage/photoPicture"), QStringLiteral("status"), QStringLiteral("Ready"), 20000))
        << sorvi.transcript();

    ASSERT_TRUE(sorvi.click(QStringLiteral("reviewButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("reviewPosition"), QStringLiteral("text"), QStringLiteral("1 / 2"), 10000))
        << sorvi.transcript();
    EXPECT_TRUE(sorvi.waitFor(QStringLiteral("currentCard/photoPicture"), QStringLiteral("status"), QStringLiteral("Ready"), 20000))
        << sorvi.transcript();
    const QString standIn = sorvi.print(QStringLiteral("currentCard/previewFailure"), QStringLiteral("visible"));
    EXPECT_TRUE(standIn.contains(QStringLiteral("no visible item"))) << "the failure stand-in on the card: " << standIn.toStdString();
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();
}

}  // namespace
