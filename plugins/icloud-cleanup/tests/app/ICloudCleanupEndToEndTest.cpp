// iCloud Cleanup through the real Sorvi executable, offscreen, in a temporary home laid out the
// way Linux keeps one, with a folder where iCloud Drive lies below a home: the folder chooser is
// answered by the test (a folder outside iCloud Drive is refused, "Docs" inside it allowed and
// listed), one file goes to the Trash, the grant holds across a restart, and "Docs" replaced by a
// link no longer counts. The Trash is read back with trash-cli. Everything the application reads
// or writes lies in the temporary folder.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "app/testing/FeatureEndToEnd.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi::testing::automation;

const std::string kDocs = "home/Library/Mobile Documents/com~apple~CloudDocs/Docs";

class ICloudCleanupEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root.writeFile(kDocs + "/Keynote.key", "keynote", 9000);
        m_root.writeFile(kDocs + "/Budget.numbers", "numbers", 4000);
        m_root.writeFile(kDocs + "/Trip/photo.jpg", "\xFF\xD8\xFF\xE0", 7000);
        m_root.writeFile("outside/secret.txt", "secret", 3000);
        m_root.makeSymlink(m_root / "outside/secret.txt", kDocs + "/secret-link.txt");
        m_root.writeFile("home/Desktop/todo.txt", "todo", 100);
        m_root.writeSettings({"iCloudCleanup"});
    }

    [[nodiscard]] std::string docs() const { return m_root / kDocs; }
    [[nodiscard]] std::string settingsText() const { return sorvi::testing::readFileText(m_root.home() + "/.config/Sorvi/settings.json"); }

    // Starts Sorvi and opens the page by its shortcut.
    static ::testing::AssertionResult openPage(SorviSession& sorvi, const QProcessEnvironment& environment) {
        if (!sorvi.start(environment)) return ::testing::AssertionFailure() << "no start";
        if (sorvi.run(QStringLiteral("key Ctrl+9")).startsWith(QStringLiteral("error")))
            return ::testing::AssertionFailure() << "no shortcut";
        if (!sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:iCloudCleanup"), 10000))
            return ::testing::AssertionFailure() << "the page did not open";
        return ::testing::AssertionSuccess();
    }

    // Presses the page's choose button and answers the folder chooser with `folder`.
    static bool choose(SorviSession& sorvi, const QString& button, const std::string& folder) {
        if (!sorvi.click(button)) return false;
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (!sorvi.run(QStringLiteral("panel ") + QString::fromStdString(folder)).startsWith(QStringLiteral("error")))
                return true;
            (void)sorvi.run(QStringLiteral("wait 200"));
        }
        return false;
    }

    static std::set<std::string> visiblePaths(SorviSession& sorvi) {
        return stringSet(jsonStrings(
            QJsonDocument::fromJson(sorvi.print(QStringLiteral("iCloudCleanupPage"), QStringLiteral("visiblePathsJson")).toUtf8())
                .array()));
    }

    FixtureHome m_root{"sorvi-icloud-e2e"};
};

TEST_F(ICloudCleanupEndToEndTest, AllowsOnlyICloudDriveRemovesTheChosenFileAndKeepsTheGrantWhileItHolds) {
    const TreeState before = describeTree(m_root.path());
    const std::string keynote = docs() + "/Keynote.key";
    {
        SorviSession sorvi;
        ASSERT_TRUE(openPage(sorvi, m_root.environment())) << sorvi.transcript();
        EXPECT_EQ(sorvi.print(QStringLiteral("iCloudCleanupPage"), QStringLiteral("pageState")), QStringLiteral("invite"));

        // The Desktop is refused with the page's alert.
        ASSERT_TRUE(choose(sorvi, QStringLiteral("chooseFolderButton"), m_root.home() + "/Desktop")) << sorvi.transcript();
        ASSERT_TRUE(sorvi.waitFor(QStringLiteral("alertMessage"), QStringLiteral("visible"), QStringLiteral("true"), 10000))
            << sorvi.transcript();
        EXPECT_EQ(sorvi.print(QStringLiteral("alertMessage"), QStringLiteral("text")),
                  QStringLiteral("Choose iCloud Drive (~/Library/Mobile Documents/com~apple~CloudDocs) or a folder inside "
                                 "it. Other locations are not accepted."));
        ASSERT_TRUE(sorvi.click(QStringLiteral("alertOK"))) << sorvi.transcript();
        EXPECT_EQ(sorvi.print(QStringLiteral("iCloudCleanupPage"), QStringLiteral("pageState")), QStringLiteral("invite"));

        // Docs is allowed and listed: its three files, not the link to the outside file.
        ASSERT_TRUE(choose(sorvi, QStringLiteral("chooseFolderButton"), docs())) << sorvi.transcript();
        ASSERT_TRUE(sorvi.waitFor(QStringLiteral("iCloudCleanupPage"), QStringLiteral("pageState"), QStringLiteral("list"), 60000))
            << sorvi.transcript();
        EXPECT_EQ(visiblePaths(sorvi), (std::set<std::string>{keynote, docs() + "/Budget.numbers", docs() + "/Trip/photo.jpg"}));

        // One file selected, confirmed: exactly it lies in the Trash and the list drops it.
        ASSERT_FALSE(sorvi.run(QStringLiteral("set iCloudCleanupPage selectedPaths [\"") + QString::fromStdString(keynote) +
                               QStringLiteral("\"]"))
                         .startsWith(QStringLiteral("error")));
        ASSERT_TRUE(sorvi.click(QStringLiteral("commitButton"))) << sorvi.transcript();
        ASSERT_TRUE(sorvi.waitFor(QStringLiteral("confirmRemoval"), QStringLiteral("visible"), QStringLiteral("true"), 10000))
            << sorvi.transcript();
        ASSERT_TRUE(sorvi.click(QStringLiteral("confirmRemoval"))) << sorvi.transcript();
        ASSERT_TRUE(sorvi.waitForChange(QStringLiteral("iCloudCleanupPage"), QStringLiteral("receiptJson"), QString(), 60000))
            << sorvi.transcript();
        const QJsonObject receipt =
            QJsonDocument::fromJson(sorvi.print(QStringLiteral("iCloudCleanupPage"), QStringLiteral("receiptJson")).toUtf8()).object();
        EXPECT_EQ(receipt[QStringLiteral("succeededCount")].toInteger(), 1) << sorvi.transcript();
        EXPECT_EQ(m_root.trashList(), (std::set<std::string>{keynote}));
        EXPECT_EQ(visiblePaths(sorvi), (std::set<std::string>{docs() + "/Budget.numbers", docs() + "/Trip/photo.jpg"}));
        EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();
    }

    // Everything else, the link and its target included, is as it was.
    const TreeState after = describeTree(m_root.path());
    EXPECT_EQ(m_root.unexpectedChanges(before, after, [&](const std::string& path) { return path == keynote; },
                                       [](const std::string& relative) {
                                           // Qt's file panel keeps its last folder in its own file.
                                           return isAtOrBelow(relative, "home/.cache") || relative == "home/.config/QtProject.conf";
                                       }),
              std::vector<std::string>{});
    EXPECT_EQ(subtree(after, "outside"), subtree(before, "outside"));

    // After a restart the grant holds: the folder, without a listing until a scan.
    {
        SorviSession sorvi;
        ASSERT_TRUE(openPage(sorvi, m_root.environment())) << sorvi.transcript();
        EXPECT_EQ(sorvi.print(QStringLiteral("iCloudCleanupPage"), QStringLiteral("pageState")), QStringLiteral("saved"));
        EXPECT_EQ(sorvi.print(QStringLiteral("iCloudCleanupPage"), QStringLiteral("pageModel.folderPath")).toStdString(), docs());
        EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();
    }

    // Docs replaced by a link to a folder with the same files: the grant is stale.
    fs::rename(docs(), m_root / "home/Docs-moved");
    m_root.makeSymlink(m_root / "home/Docs-moved", kDocs);
    {
        SorviSession sorvi;
        ASSERT_TRUE(openPage(sorvi, m_root.environment())) << sorvi.transcript();
        EXPECT_EQ(sorvi.print(QStringLiteral("iCloudCleanupPage"), QStringLiteral("pageState")), QStringLiteral("invite"))
            << sorvi.print(QStringLiteral("iCloudCleanupPage"), QStringLiteral("pageModel.folderPath")).toStdString();
        EXPECT_TRUE((settingsText().find("iCloudCleanupSecurityScopedBookmark") != std::string::npos));

        // Removing the feature with its data leaves no grant behind.
        ASSERT_TRUE(sorvi.click(QStringLiteral("sidebarRow-market"))) << sorvi.transcript();
        (void)sorvi.run(QStringLiteral("wait 500"));
        for (int attempt = 0; attempt < 10 && sorvi.run(QStringLiteral("hover card-iCloudCleanup")).startsWith(QStringLiteral("error"));
             ++attempt) {
            (void)sorvi.run(QStringLiteral("wheel pageArea -3"));
            (void)sorvi.run(QStringLiteral("wait 300"));
        }
        ASSERT_TRUE(sorvi.click(QStringLiteral("card-iCloudCleanup/cardButton"))) << sorvi.transcript();
        ASSERT_TRUE(sorvi.waitFor(QStringLiteral("deleteDataLabel"), QStringLiteral("visible"), QStringLiteral("true"), 10000))
            << sorvi.transcript();
        ASSERT_TRUE(sorvi.click(QStringLiteral("deleteDataLabel"))) << sorvi.transcript();
        ASSERT_EQ(sorvi.print(QStringLiteral("removalSheetLoader"), QStringLiteral("item.deleteData")), QStringLiteral("true"));
        ASSERT_TRUE(sorvi.click(QStringLiteral("removal-remove"))) << sorvi.transcript();
        EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();
    }
    EXPECT_FALSE((settingsText().find("iCloudCleanupSecurityScopedBookmark") != std::string::npos)) << settingsText();
    EXPECT_EQ(m_root.trashList(), (std::set<std::string>{keynote}));
}

}  // namespace
