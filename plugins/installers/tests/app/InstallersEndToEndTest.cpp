// Installer Cleanup through the real Sorvi executable, offscreen, in a temporary home laid out the
// way Linux keeps one (XDG Downloads and Desktop, an unreadable Documents): the page is opened by
// its shortcut, the installer files previewed, two of them moved to the Trash (read back with
// trash-cli), and everything else left as it was.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "app/testing/FeatureEndToEnd.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi::testing::automation;

// The home tree is laid out before the program starts and is compared with itself after the
// program quits, so whatever the run touches beyond the chosen files shows up.
class InstallersEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // `$HOME` is written literally here, as this file format expects, and is left for its
        // reader to expand.
        m_root.writeFile("home/.config/user-dirs.dirs",
                         "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
        m_root.writeFile("home/Downloads/setup.dmg", "koly", 30000);
        m_root.writeFile("home/Downloads/tool.pkg", "xar!", 20000);
        m_root.writeFile("home/Downloads/app.deb", "!<arch>\n", 15000);
        // The literal is split after `\x7f` because a hex escape takes every hex digit that
        // follows. Joined, the E of ELF would become part of the escape.
        m_root.writeFile("home/Desktop/tool.AppImage", "\x7f" "ELF\x02\x01\x01", 25000);
        // The archive's one visible name is a picture, and the next file is plain text. Neither is
        // among the paths the test expects to be listed.
        m_root.writeFile("home/Downloads/photos.zip", "PK\x03\x04photos/beach.jpg", 9000);
        m_root.writeFile("home/Desktop/notes.txt", "plain notes\n", 400);
        // Unreadable to anyone but root: the scan counts it as a place not fully read.
        m_root.writeFile("home/Documents/letter.txt", "dear reader\n", 500);
        // The rights go only after letter.txt is written, since without them an ordinary user
        // could no longer create files in the folder.
        fs::permissions(m_root / "home/Documents", fs::perms::none, fs::perm_options::replace);
        // The stored destination says permanent, yet the test expects the Trash title and both
        // files in the Trash. The page must therefore not follow this setting.
        m_root.writeSettings({"installer"}, "\"cleanupDestination\": {\"string\": \"permanent\"}");
    }

    // This also runs when an ASSERT ends the test early. The overload with an error code keeps a
    // failed change of rights from throwing.
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(m_root / "home/Documents", fs::perms::owner_all, fs::perm_options::replace, ignored);
    }

    [[nodiscard]] std::string home() const { return m_root.home(); }

    // Being a member, it is destroyed after TearDown, when Documents can be entered again.
    FixtureHome m_root{"sorvi-installers-e2e"};
};

TEST_F(InstallersEndToEndTest, PreviewsTheInstallersAndMovesTheChosenOnesToTheTrash) {
    const TreeState before = describeTree(m_root.path());
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    ASSERT_FALSE(sorvi.run(QStringLiteral("key Ctrl+8")).startsWith(QStringLiteral("error"))) << sorvi.transcript();
    // The key command's reply only shows that the command was accepted, so the page itself is
    // awaited before anything on it is read.
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:installer"), 10000))
        << sorvi.transcript();
    EXPECT_EQ(sorvi.print(QStringLiteral("headline"), QStringLiteral("text")), QStringLiteral("Not cleaned yet"));

    ASSERT_TRUE(sorvi.click(QStringLiteral("scanButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("installersPage"), QStringLiteral("scanFinished"), QStringLiteral("true"), 120000))
        << sorvi.transcript();
    // The paths are held as a set, so the order of the rows does not matter, while a missing or an
    // extra path fails the comparison.
    const std::set<std::string> listed = stringSet(jsonStrings(
        QJsonDocument::fromJson(sorvi.print(QStringLiteral("installersPage"), QStringLiteral("entryPathsJson")).toUtf8()).array()));
    const std::string dmg = home() + "/Downloads/setup.dmg";
    const std::string appImage = home() + "/Desktop/tool.AppImage";
    const std::string pkg = home() + "/Downloads/tool.pkg";
    const std::string deb = home() + "/Downloads/app.deb";
    EXPECT_EQ(listed, (std::set<std::string>{dmg, pkg, deb, appImage})) << sorvi.transcript();

    // Two files chosen in selection mode, then confirmed.
    ASSERT_TRUE(sorvi.click(QStringLiteral("selectionButton"))) << sorvi.transcript();
    // The compact form has no line breaks, so the list fits into the one-line `set` command below.
    const QString chosen = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList({QString::fromStdString(dmg), QString::fromStdString(appImage)}))
            .toJson(QJsonDocument::Compact));
    ASSERT_FALSE(sorvi.run(QStringLiteral("set installersPage selectedPaths ") + chosen).startsWith(QStringLiteral("error")));
    ASSERT_TRUE(sorvi.click(QStringLiteral("commitButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("confirmationTitle"), QStringLiteral("visible"), QStringLiteral("true"), 10000))
        << sorvi.transcript();
    EXPECT_EQ(sorvi.print(QStringLiteral("confirmationTitle"), QStringLiteral("text")), QStringLiteral("Move to Trash?"));
    ASSERT_TRUE(sorvi.click(QStringLiteral("confirmRemoval"))) << sorvi.transcript();
    // The receipt is awaited first because scanFinished was already true before the cleanup.
    // Waiting for that flag alone could succeed before any file had moved.
    ASSERT_TRUE(sorvi.waitForChange(QStringLiteral("installersPage"), QStringLiteral("receiptJson"), QString(), 60000))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("installersPage"), QStringLiteral("scanFinished"), QStringLiteral("true"), 60000));
    const QJsonObject receipt =
        QJsonDocument::fromJson(sorvi.print(QStringLiteral("installersPage"), QStringLiteral("receiptJson")).toUtf8()).object();
    // A reply that is not valid JSON gives an empty object, whose count reads as 0 and fails here.
    EXPECT_EQ(receipt[QStringLiteral("succeededCount")].toInteger(), 2) << sorvi.transcript();
    EXPECT_EQ(m_root.trashList(), (std::set<std::string>{dmg, appImage}));
    // Of the four listed files two were moved, so exactly the other two must remain.
    EXPECT_EQ(stringSet(jsonStrings(QJsonDocument::fromJson(
                  sorvi.print(QStringLiteral("installersPage"), QStringLiteral("entryPathsJson")).toUtf8()).array())),
              (std::set<std::string>{pkg, deb}));
    EXPECT_TRUE(sorvi.print(QStringLiteral("headline"), QStringLiteral("text")).startsWith(QStringLiteral("Last cleanup ")));
    // The program has to end before the tree is described again, or it could still be writing
    // during the comparison.
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();

    std::error_code ignored;
    // Documents gets its rights back here and not only in TearDown, so that the walk below can
    // enter it.
    fs::permissions(m_root / "home/Documents", fs::perms::owner_all, fs::perm_options::replace, ignored);
    const TreeState after = describeTree(m_root.path());
    // The two filters take different forms of path: this one compares absolute paths, the next one
    // paths relative to the fixture's root.
    const auto removed = [&](const std::string& path) { return path == dmg || path == appImage; };
    const auto cache = [](const std::string& relative) { return isAtOrBelow(relative, "home/.cache"); };
    EXPECT_EQ(m_root.unexpectedChanges(before, after, removed, cache), std::vector<std::string>{});
}

}  // namespace
